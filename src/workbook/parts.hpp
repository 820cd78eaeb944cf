#pragma once
// The fixed parts of a workbook package and the frame of its sheets: one sheet by default, or
// several with a table of shared strings and a centred style.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace workbook {

// Part names, the sheet last.
inline constexpr const char* kContentTypesName = "[Content_Types].xml";
inline constexpr const char* kRootRelsName = "_rels/.rels";
inline constexpr const char* kWorkbookName = "xl/workbook.xml";
inline constexpr const char* kWorkbookRelsName = "xl/_rels/workbook.xml.rels";
inline constexpr const char* kStylesName = "xl/styles.xml";
inline constexpr const char* kSharedStringsName = "xl/sharedStrings.xml";
inline constexpr const char* kSheetName = "xl/worksheets/sheet1.xml";

// The part name of the sheet numbered from 1.
std::string SheetPartName(std::size_t number);

// The package's parts for that many sheets, with or without shared strings.
std::string ContentTypesXml(std::size_t sheets = 1, bool shared_strings = false);
std::string_view RootRelsXml();
std::string WorkbookXml(const std::vector<std::string>& sheet_names);  // the names escaped already
std::string WorkbookRelsXml(std::size_t sheets = 1, bool shared_strings = false);
// Style 0 plain; with `centred`, style 1 centred horizontally and vertically.
std::string StylesXml(bool centred = false);

// The sheet's text before its first row, with the cells' range ("A1", "A1:C9") and spaces to
// make it the size of SheetHeadXmlSize(); and its text after the last row.
std::string SheetHeadXml(std::string_view dimension);
std::size_t SheetHeadXmlSize();
std::string_view SheetTailXml();

// The frame of a sheet written whole: before its first row, with its range, whether its tab is
// the one selected and its <cols> element ("" for none); after its last row, with its
// <mergeCells> element ("" for none).
std::string WholeSheetHeadXml(std::string_view dimension, bool selected, std::string_view cols);
std::string WholeSheetTailXml(std::string_view merges);

}  // namespace workbook
