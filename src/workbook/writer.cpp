#include "workbook/writer.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "text/xml_escape.hpp"
#include "workbook/cell_text.hpp"
#include "workbook/cell_xml.hpp"
#include "workbook/parts.hpp"
#include "workbook/sheet_limits.hpp"
#include "workbook/sheet_name.hpp"
#include "workbook/zip_writer.hpp"

namespace workbook {
namespace {

constexpr std::size_t kBatchBytes = 256 * 1024;  // sheet XML handed to the deflater at a time
constexpr int kDeflateLevel = 1;

}  // namespace

struct Writer::Book {
  explicit Book(ZipWriter z) : zip(std::move(z)) { xml.reserve(kBatchBytes + kMaxCellUnits * 8); }

  ZipWriter zip;
  std::string xml;                            // sheet XML not yet deflated
  std::string text;                           // a cell's text when CellText changes it
  std::optional<std::uint32_t> row;           // the open row
  int col = -1;                               // the last cell's column in the open row
  std::uint32_t first_row = 0, last_row = 0;  // the range of the cells so far
  std::uint16_t first_col = 0xFFFF, last_col = 0;
  e::Status failed;

  // "A1" without cells, else the first and the last corner of their range ("A1:C9").
  std::string Dimension() const { return row ? RangeRef(first_row, first_col, last_row, last_col) : "A1"; }

  e::Status Flush() {
    if (auto err = zip.Append(xml)) return err;
    xml.clear();
    return std::nullopt;
  }
};

e::Result<Writer> Writer::Create(const std::filesystem::path& path, const std::string& sheet_name) {
  if (!ValidSheetName(sheet_name)) return e::Error{"workbook: sheet cannot be added"};
  auto zip = ZipWriter::Create(path, kDeflateLevel);
  if (!zip) return zip.error();
  const std::pair<const char*, std::string> fixed[] = {
      {kContentTypesName, ContentTypesXml()},
      {kRootRelsName, std::string(RootRelsXml())},
      {kWorkbookName, WorkbookXml({text::XmlAttribute(sheet_name)})},
      {kWorkbookRelsName, WorkbookRelsXml()},
      {kStylesName, StylesXml()},
  };
  for (const auto& [name, text] : fixed)
    if (auto err = zip->Add(name, text)) return *err;
  if (auto err = zip->BeginEntry(kSheetName, SheetHeadXmlSize())) return *err;
  return Writer(std::make_unique<Book>(std::move(zip).value()));
}

Writer::Writer(std::unique_ptr<Book> book) : book_(std::move(book)) {}
Writer::Writer(Writer&& other) noexcept = default;

Writer& Writer::operator=(Writer&& other) noexcept {
  if (this != &other) {
    (void)Close();  // an owner that wants the error closes first
    book_ = std::move(other.book_);
  }
  return *this;
}

Writer::~Writer() { (void)Close(); }  // an owner that wants the error closes first

e::Status Writer::WriteText(std::uint32_t row, std::uint16_t col, std::string_view text) {
  if (!book_) return e::Error{"workbook: already closed"};
  auto& b = *book_;
  if (b.failed) return b.failed;
  if (row >= SheetLimits{}.rows || col >= SheetLimits{}.columns) return e::Error{"workbook: cell outside the sheet"};
  text = CellText(text, b.text);
  if (text.empty()) return std::nullopt;
  if (b.row && (row < *b.row || (row == *b.row && col <= b.col))) return e::Error{"workbook: cells out of order"};
  if (!b.row) b.first_row = row;
  if (b.row != row) {
    if (b.row) b.xml += "</row>";
    AppendRowStart(b.xml, row);
    b.row = row;
  }
  AppendTextCell(b.xml, row, col, text);
  b.col = col;
  b.last_row = row;
  b.first_col = std::min(b.first_col, col);
  b.last_col = std::max(b.last_col, col);
  if (b.xml.size() >= kBatchBytes) b.failed = b.Flush();
  return b.failed;
}

e::Status Writer::Close() {
  if (!book_) return std::nullopt;
  auto book = std::move(book_);
  if (book->failed) return book->failed;
  if (book->row) book->xml += "</row>";
  book->xml += SheetTailXml();
  if (auto err = book->Flush()) return err;
  if (auto err = book->zip.EndEntry(SheetHeadXml(book->Dimension()))) return err;
  return book->zip.Finish();
}

}  // namespace workbook
