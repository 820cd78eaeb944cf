/*
 * Turns the sheets held in memory into the XML parts of an xlsx workbook and writes them into a
 * zip file. AddSheet hands out sheets to fill; Save renders each one, with SheetXml walking its
 * cells in row and column order and replacing texts by numbers from one SharedStrings shared by
 * all sheets. The string table is therefore complete only after the last sheet is rendered, and
 * its part is made after that.
 */
#include "workbook/book_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/xml_escape.hpp"
#include "workbook/cell_xml.hpp"
#include "workbook/parts.hpp"
#include "workbook/sheet_name.hpp"
#include "workbook/zip_writer.hpp"

namespace workbook {
namespace {

constexpr int kDeflateLevel = 6;

void AppendDouble(std::string& xml, double value) {
  char buf[32];
  // Sixteen significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3. The output does
  // not depend on the locale and fits the buffer, so the error code is not looked at.
  const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 16).ptr;
  xml.append(buf, end);
}

// The width stored for a width in characters: spreadsheets add five pixels of padding to
// characters seven pixels wide, and keep 1/256 of a character.
double StoredWidth(double chars) {
  constexpr double kDigit = 7, kPadding = 5;
  const double pixels =
      chars < 1 ? std::floor(chars * (kDigit + kPadding) + 0.5) : std::floor(chars * kDigit + 0.5) + kPadding;
  // Ten characters make 70 + 5 = 75 pixels; 75 / 7 * 256 is 2742.86, cut to 2742, and 2742 / 256
  // gives 10.7109375. Below one character the padding shrinks in proportion, so 0 stays 0 and both
  // formulas meet at 12 pixels for a width of 1.
  return std::floor(pixels / kDigit * 256) / 256;
}

// The texts of the cells, each once, in the order of their first use.
class SharedStrings {
 public:
  std::size_t Index(std::string_view text) {
    ++count_;
    // A new text gets the number of texts known before it: "a", "b", "a" give 0, 1, 0, with a
    // count of 3 and a uniqueCount of 2.
    const auto [at, added] = index_.try_emplace(text, index_.size());
    if (added) {
      items_ += "<si>";
      AppendTextElement(items_, text);
      items_ += "</si>";
    }
    return at->second;
  }

  std::string Xml() const {
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           "\n"
           R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count=")" +
           std::to_string(count_) + R"(" uniqueCount=")" + std::to_string(index_.size()) + R"(">)" + items_ + "</sst>";
  }

 private:
  // The keys own no text, so the cells must stay unchanged for as long as this object is used.
  std::unordered_map<std::string_view, std::size_t> index_;  // the views into the sheets' cells
  std::string items_;
  std::size_t count_ = 0;  // the cells that use them
};

// "A1" without cells, else the range of the cells.
std::string Dimension(const BookSheet& sheet) {
  const auto& cells = sheet.cells();
  if (cells.empty()) return "A1";
  std::uint16_t first_col = 0xFFFF, last_col = 0;
  for (const auto& [at, cell] : cells) {
    first_col = std::min(first_col, at.second);
    last_col = std::max(last_col, at.second);
  }
  // The cells are sorted by row first, so the end entries give the rows, while the columns needed
  // the full scan: cells B3 and A5 span A3 to B5.
  return RangeRef(cells.begin()->first.first, first_col, cells.rbegin()->first.first, last_col);
}

std::string ColsXml(const BookSheet& sheet) {
  if (sheet.widths().empty()) return "";
  std::string xml = "<cols>";
  for (const auto& [first, w] : sheet.widths()) {
    // The file counts columns from 1 and the map from 0: columns 0 to 2 become min 1, max 3.
    xml += "<col min=\"" + std::to_string(first + 1) + "\" max=\"" + std::to_string(w.last_col + 1) + "\" width=\"";
    AppendDouble(xml, StoredWidth(w.width));
    xml += "\" customWidth=\"1\"/>";
  }
  return xml + "</cols>";
}

std::string MergesXml(const BookSheet& sheet) {
  const auto& merges = sheet.merges();
  // The format wants at least one entry in this element, so without merges it is left out.
  if (merges.empty()) return "";
  std::string xml = "<mergeCells count=\"" + std::to_string(merges.size()) + "\">";
  for (const auto& m : merges)
    xml += "<mergeCell ref=\"" + RangeRef(m.first_row, m.first_col, m.last_row, m.last_col) + "\"/>";
  return xml + "</mergeCells>";
}

void AppendCell(std::string& xml, std::uint32_t row, std::uint16_t col, const BookSheet::Cell& cell,
                SharedStrings& strings) {
  xml += "<c r=\"";
  AppendCellRef(xml, row, col);
  // The number is an index into the cell formats of the styles part, so the centred format must
  // stay at 1 there; without it format 0 applies.
  xml += cell.style == CellStyle::kCentred ? "\" s=\"1\"" : "\"";
  if (const auto* text = std::get_if<std::string>(&cell.value)) {
    // The type "s" marks the value as an index into the shared strings, not as a number to show.
    xml += " t=\"s\"><v>" + std::to_string(strings.Index(*text)) + "</v></c>";
  } else if (const auto* number = std::get_if<double>(&cell.value)) {
    xml += "><v>";
    AppendDouble(xml, *number);
    xml += "</v></c>";
  } else {
    xml += "/>";
  }
}

std::string SheetXml(const BookSheet& sheet, bool selected, SharedStrings& strings) {
  std::string xml = WholeSheetHeadXml(Dimension(sheet), selected, ColsXml(sheet));
  // Empty until the first cell, so that row 0 is opened like any other. Sorted cells keep a row
  // together, so each row is opened once.
  std::optional<std::uint32_t> open_row;
  for (const auto& [at, cell] : sheet.cells()) {
    if (open_row != at.first) {
      if (open_row) xml += "</row>";
      AppendRowStart(xml, at.first);
      open_row = at.first;
    }
    AppendCell(xml, at.first, at.second, cell, strings);
  }
  if (open_row) xml += "</row>";
  return xml + WholeSheetTailXml(MergesXml(sheet));
}

}  // namespace

e::Result<BookSheet*> BookWriter::AddSheet(const std::string& name) {
  const bool taken =
      std::any_of(sheets_.begin(), sheets_.end(), [&](const BookSheet& s) { return SameSheetName(s.name(), name); });
  // A refused name leaves the list of sheets as it was.
  if (!ValidSheetName(name) || taken) return e::Error{"workbook: sheet " + name + " cannot be added"};
  return &sheets_.emplace_back(name);
}

e::Status BookWriter::Save(const std::filesystem::path& path) const {
  if (sheets_.empty()) return e::Error{"workbook: no sheet"};
  SharedStrings strings;
  std::vector<std::string> sheets, names;
  for (const auto& sheet : sheets_) {
    // The list is still empty only for the first sheet, which becomes the selected one.
    sheets.push_back(SheetXml(sheet, sheets.empty(), strings));
    names.push_back(text::XmlAttribute(sheet.name()));
  }
  // Opened after the sheets are rendered, so a workbook without sheets creates no file.
  auto zip = ZipWriter::Create(path, kDeflateLevel);
  if (!zip) return zip.error();
  const std::pair<const char*, std::string> fixed[] = {
      {kContentTypesName, ContentTypesXml(sheets.size(), true)},
      {kRootRelsName, std::string(RootRelsXml())},
      {kWorkbookName, WorkbookXml(names)},
      {kWorkbookRelsName, WorkbookRelsXml(sheets.size(), true)},
      {kStylesName, StylesXml(true)},
      {kSharedStringsName, strings.Xml()},
  };
  for (const auto& [name, text] : fixed)
    if (auto err = zip->Add(name, text)) return err;
  // Part numbers start at 1 and follow the order of names.
  for (std::size_t i = 0; i < sheets.size(); ++i)
    if (auto err = zip->Add(SheetPartName(i + 1), sheets[i])) return err;
  // Reached only when every part was added; its status is the result of the save.
  return zip->Finish();
}

}  // namespace workbook
