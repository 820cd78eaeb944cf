#pragma once
// The fixed parts of a one-sheet workbook package and the frame of its sheet.
#include <string>
#include <string_view>

namespace workbook::parts {

// Part names and texts, the sheet last.
inline constexpr const char* kContentTypesName = "[Content_Types].xml";
inline constexpr const char* kRootRelsName = "_rels/.rels";
inline constexpr const char* kWorkbookName = "xl/workbook.xml";
inline constexpr const char* kWorkbookRelsName = "xl/_rels/workbook.xml.rels";
inline constexpr const char* kStylesName = "xl/styles.xml";
inline constexpr const char* kSheetName = "xl/worksheets/sheet1.xml";

std::string_view ContentTypes();
std::string_view RootRels();
std::string Workbook(std::string_view sheet_name);  // the name escaped already
std::string_view WorkbookRels();
std::string_view Styles();

// The sheet's text before its first row, with the cells' range ("A1", "A1:C9") and spaces to
// make it the size of SheetHeadSize(); and its text after the last row.
std::string SheetHead(std::string_view dimension);
std::size_t SheetHeadSize();
std::string_view SheetTail();

}  // namespace workbook::parts
