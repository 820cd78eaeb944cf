/*
 * Opens a workbook and streams one sheet as rows of cell texts. Open first loads what the cells
 * depend on: the sheet entries, the date styles and the shared strings. ReadSheet then runs a
 * SheetHandler over the sheet's XML, where a cell is gathered between its start and end tags,
 * turned into text and put into the current row, which goes to on_row when the row ends. An error
 * is kept in the handler and stops the parse; rows handed out before it are not taken back.
 */
#include "data_api/xlsxread/workbook.hpp"

#include <cstdlib>

#include "data_api/xlsxread/cell_text.hpp"
#include "data_api/xlsxread/parts.hpp"
#include "data_api/xlsxread/xml_stream.hpp"

namespace data_api::xlsxread {
namespace {

constexpr const char* kRootPart = "";

// The workbook part named by the package's relationships ("xl/workbook.xml" as written by all
// the usual writers).
std::string WorkbookPart(Archive& archive) {
  auto root = ReadRelations(archive, kRootPart);
  if (root) {
    auto it = root->by_type.find("officeDocument");
    if (it != root->by_type.end()) return it->second;
  }
  return "xl/workbook.xml";
}

long ParseLong(const char* text, long fallback) {
  if (text == nullptr) return fallback;
  char* end = nullptr;
  // Leading digits are enough, so "12x" gives 12, and a number too large for a long comes back as
  // the largest or smallest long; callers check the range.
  long v = std::strtol(text, &end, 10);
  return end == text ? fallback : v;
}

class SheetHandler : public XmlHandler {
 public:
  SheetHandler(const SharedStrings& shared, const std::vector<bool>& date_styles, bool date1904,
               const SheetLimits& limits, const std::function<void(Row&&)>& on_row)
      : shared_(shared),
        date_styles_(date_styles),
        date1904_(date1904),
        max_rows_(limits.max_rows),
        max_text_(limits.max_text),
        on_row_(on_row) {}

  void Start(std::string_view name, const char** attrs) override {
    if (name == "row") return StartRow(attrs);
    if (name == "c") return StartCell(attrs);
    if (!in_cell_) return;
    if (name == "v") in_value_ = true;
    if (name == "rPh") ++phonetic_;
    if (name == "t") in_inline_ = phonetic_ == 0;
  }
  void End(std::string_view name) override {
    if (name == "v") in_value_ = false;
    if (name == "t") in_inline_ = false;
    if (name == "rPh") --phonetic_;
    if (name == "c") EndCell();
    if (name == "row") EndRow();
    // Whatever follows the rows in the sheet part is not parsed.
    if (name == "sheetData") done_ = true;
  }
  void Text(std::string_view text) override {
    // Cells of rows past the limit stop here, so they are neither collected nor checked for
    // length.
    if (!Reading() || !(in_value_ || in_inline_)) return;
    units_ += Utf16Units(text);
    if (units_ > kMaxCellChars) return CellTooLong();
    if (in_value_) value_.append(text);
    if (in_inline_) inline_.append(text);
  }
  bool Done() const override { return done_ || error_.has_value(); }

  const e::Status& error() const { return error_; }
  SheetEnd end() const { return SheetEnd{past_}; }

 private:
  bool Reading() const { return in_cell_ && emitted_ < max_rows_ && !error_; }

  void StartRow(const char** attrs) {
    long number = ParseLong(Attr(attrs, "r"), last_row_ + 1);
    // A repeated or backward number becomes the next row, so rows come out in ascending order and
    // none is overwritten.
    if (number <= last_row_) number = last_row_ + 1;
    if (number > kMaxRows) {
      error_ = e::Error{"not a workbook: row number beyond the sheet's rows"};
      return;
    }
    // From last_row_ 2 to number 5 this hands out empty rows for 3 and 4; they count towards
    // max_rows like the others.
    for (long gap = last_row_ + 1; gap < number; ++gap) Emit(Row{});
    last_row_ = number;
    row_ = Row{};
    column_ = -1;
  }
  void StartCell(const char** attrs) {
    const char* ref = Attr(attrs, "r");
    // A cell without a reference follows the one before it; column_ is -1 at the start of a row,
    // so a first cell gets 0.
    std::optional<int> col = ref != nullptr ? ColumnIndex(ref) : std::optional<int>(column_ + 1);
    if (!col || *col >= kMaxColumns) {
      error_ = e::Error{std::string("not a workbook: bad cell reference ") + (ref != nullptr ? ref : "")};
      return;
    }
    column_ = *col;
    const char* type = Attr(attrs, "t");
    type_ = type != nullptr ? type : "n";
    style_ = ParseLong(Attr(attrs, "s"), 0);
    value_.clear();
    inline_.clear();
    units_ = 0;
    in_cell_ = true;
  }
  void EndCell() {
    // Reading() depends on in_cell_, so it is asked before the flag is cleared.
    bool reading = Reading();
    in_cell_ = false;
    if (!reading) return;
    if (type_ == "s") return PutShared();
    std::string text = CellText();
    Put(text, false);
  }
  void EndRow() {
    if (!error_) Emit(std::move(row_));
  }

  void Emit(Row&& row) {
    if (emitted_ < max_rows_) {
      ++emitted_;
      on_row_(std::move(row));
    } else {
      ++past_;
    }
    row_ = Row{};
  }

  // A shared string is referred to, not copied; an index out of range gives an empty cell.
  void PutShared() {
    auto index = ParseLong(value_.c_str(), -1);
    if (index < 0 || static_cast<std::size_t>(index) >= shared_.size()) return;
    // The table kept no text for such an entry; without this check the cell would silently read as
    // empty.
    if (shared_.TooLong(static_cast<std::size_t>(index))) return CellTooLong();
    Put(shared_.Text(static_cast<std::size_t>(index)), true);
  }
  void Put(std::string_view text, bool shared) {
    // Empty cells are not stored, so a row ends at its last cell with text: texts in A and C with
    // an empty D give size 3.
    if (text.empty()) return;
    // spent_ never exceeds max_text_, so the difference cannot wrap; a text that exactly fills the
    // rest still passes.
    if (text.size() > max_text_ - spent_) {
      error_ = e::Error{"the text of the cells read exceeds " + std::to_string(max_text_) + " bytes at cell " + Here()};
      return;
    }
    spent_ += text.size();
    auto col = static_cast<std::size_t>(column_);
    shared ? row_.Refer(col, text) : row_.Keep(col, text);
  }
  void CellTooLong() {
    error_ = e::Error{"cell " + Here() + " holds more than " + std::to_string(kMaxCellChars) + " characters"};
  }
  std::string Here() const { return CellName(column_, last_row_); }

  std::string CellText() const {
    if (type_ == "inlineStr") return inline_;
    if (type_ == "b") return value_ == "1" || value_ == "true" ? "TRUE" : "FALSE";
    if (type_ != "n") return value_;  // str (a formula's text), e (an error), d (an ISO date)
    if (value_.empty()) return "";
    if (style_ >= 0 && static_cast<std::size_t>(style_) < date_styles_.size() &&
        date_styles_[static_cast<std::size_t>(style_)]) {
      // A serial that is no date, such as -1, falls through and is shown as a number.
      if (auto date = SerialDateText(value_, date1904_)) return *date;
    }
    return NumberText(value_);
  }

  const SharedStrings& shared_;
  const std::vector<bool>& date_styles_;
  const bool date1904_;
  const std::uint64_t max_rows_;
  const std::uint64_t max_text_;
  std::uint64_t spent_ = 0;  // bytes of cell text handed out
  const std::function<void(Row&&)>& on_row_;

  long last_row_ = 0;
  Row row_;
  int column_ = -1;
  std::string type_;
  long style_ = 0;
  std::string value_, inline_;
  std::size_t units_ = 0;  // UTF-16 code units of the cell's text so far
  bool in_cell_ = false, in_value_ = false, in_inline_ = false;
  int phonetic_ = 0;
  std::uint64_t emitted_ = 0, past_ = 0;
  bool done_ = false;
  e::Status error_;
};

}  // namespace

e::Result<Workbook> Workbook::Open(const std::filesystem::path& path, std::uint64_t budget) {
  auto archive = Archive::Open(path, budget);
  if (!archive) return archive.error();
  Workbook book(std::move(*archive));
  if (auto err = book.ReadParts()) return *err;
  return book;
}

e::Status Workbook::ReadParts() {
  std::string part = WorkbookPart(archive_);
  if (!archive_.Has(part)) return e::Error{"not a workbook: no " + part};
  auto list = ReadSheetList(archive_, part);
  if (!list) return list.error();
  auto rels = ReadRelations(archive_, part);
  if (!rels) return rels.error();
  date1904_ = list->date1904;
  for (const auto& [name, rid] : list->sheets) {
    auto target = rels->ids.find(rid);
    // A sheet whose id has no relationship is left out, and of two with the same name the first
    // stays. names_ keeps the workbook's order, which the map would lose.
    if (target == rels->ids.end() || sheets_.count(name) > 0) continue;
    names_.push_back(name);
    sheets_[name] = target->second;
  }
  // Styles are optional: without them date_styles_ stays empty and date cells read as plain
  // numbers.
  if (auto styles = rels->by_type.find("styles"); styles != rels->by_type.end() && archive_.Has(styles->second)) {
    auto read = ReadDateStyles(archive_, styles->second);
    if (!read) return read.error();
    date_styles_ = std::move(*read);
  }
  // Without this table no index is in range, so cells of type s read as empty.
  if (auto strings = rels->by_type.find("sharedStrings");
      strings != rels->by_type.end() && archive_.Has(strings->second)) {
    auto read = ReadSharedStrings(archive_, strings->second);
    if (!read) return read.error();
    shared_ = std::move(*read);
  }
  return std::nullopt;
}

e::Result<SheetEnd> Workbook::ReadSheet(const std::string& name, const SheetLimits& limits,
                                        const std::function<void(Row&&)>& on_row) {
  auto entry = sheets_.find(name);
  if (entry == sheets_.end()) return e::Error{"no sheet " + name};
  SheetHandler handler(shared_, date_styles_, date1904_, limits, on_row);
  if (auto err = ParseEntry(archive_, entry->second, handler)) return *err;
  // A handler that stops on its own error makes ParseEntry succeed, so the error has to be picked
  // up here.
  if (handler.error()) return *handler.error();
  return handler.end();
}

}  // namespace data_api::xlsxread
