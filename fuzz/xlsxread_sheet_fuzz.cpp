// The workbook reader on sheet and shared-string XML inside a fixed small archive with a date
// style: the workbook always opens with its one sheet while its shared strings are the fixed
// ones, and reads it (see xlsx_book.hpp).
// Input: the sheet's XML, then after a NUL byte the shared strings' XML (a fixed list when there
// is no NUL).
#include "input.hpp"
#include "temp_folder.hpp"
#include "xlsx_book.hpp"

namespace {

constexpr const char* kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
constexpr const char* kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
constexpr const char* kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)";
constexpr const char* kWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";
constexpr const char* kStyles =
    R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd"/></numFmts><cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/></cellXfs></styleSheet>)";
constexpr const char* kSharedStrings =
    R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2"><si><t>alpha</t></si><si><r><t>be</t></r><r><t>ta</t></r></si></sst>)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in = fuzz::AsText(data, size);
  std::size_t nul = in.find('\0');
  std::string sheet(in.substr(0, nul));
  std::string strings = nul == std::string_view::npos ? kSharedStrings : std::string(in.substr(nul + 1));
  static const std::filesystem::path path = fuzz::TempFolder() / "sheet.xlsx";
  fuzz::WriteZip(path, {{"[Content_Types].xml", kContentTypes},
                        {"_rels/.rels", kRootRels},
                        {"xl/workbook.xml", kWorkbook},
                        {"xl/_rels/workbook.xml.rels", kWorkbookRels},
                        {"xl/styles.xml", kStyles},
                        {"xl/sharedStrings.xml", strings},
                        {"xl/worksheets/sheet1.xml", sheet}});
  auto book = data_api::xlsxread::Workbook::Open(path, fuzz::kBookBudget);
  if (!book) {
    // Only the shared strings can make the fixed workbook unreadable.
    FUZZ_CHECK(nul != std::string_view::npos);
    return 0;
  }
  FUZZ_CHECK(book->SheetNames() == std::vector<std::string>{"S"});
  fuzz::ReadEverySheet(*book);
  return 0;
}
