#pragma once
// The fixed parts of a one-sheet workbook package and the frame of its sheet.
#include <string>
#include <string_view>

namespace workbook {

// Part names and texts, the sheet last.
inline constexpr const char* kContentTypesName = "[Content_Types].xml";
inline constexpr const char* kRootRelsName = "_rels/.rels";
inline constexpr const char* kWorkbookName = "xl/workbook.xml";
inline constexpr const char* kWorkbookRelsName = "xl/_rels/workbook.xml.rels";
inline constexpr const char* kStylesName = "xl/styles.xml";
inline constexpr const char* kSheetName = "xl/worksheets/sheet1.xml";

std::string_view ContentTypesXml();
std::string_view RootRelsXml();
std::string WorkbookXml(std::string_view sheet_name);  // the name escaped already
std::string_view WorkbookRelsXml();
std::string_view StylesXml();

// The sheet's text before its first row, with the cells' range ("A1", "A1:C9") and spaces to
// make it the size of SheetHeadXmlSize(); and its text after the last row.
std::string SheetHeadXml(std::string_view dimension);
std::size_t SheetHeadXmlSize();
std::string_view SheetTailXml();

}  // namespace workbook
