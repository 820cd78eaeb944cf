/*
 * Builds the XML parts of a spreadsheet package as strings. The parts refer to each other by name
 * and by relationship id, so ContentTypesXml, WorkbookXml and WorkbookRelsXml must be given the
 * same number of sheets, and the first and last of them the same shared_strings. A sheet's frame
 * comes in two kinds: SheetHeadXml has a fixed size, so it can be filled in after the rows are
 * written, while WholeSheetHeadXml is as long as its content and needs its range beforehand.
 */
#include "workbook/parts.hpp"

namespace workbook {
namespace {

constexpr std::string_view kXmlDecl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                      "\n";
constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kXmlType = "application/vnd.openxmlformats-officedocument.spreadsheetml.";

// The part names are kept without a leading slash, which an Override needs, so it is added here.
// The type is only the middle of the content type: "worksheet" ends up as
// "spreadsheetml.worksheet+xml".
std::string Override(const std::string& part, const char* type) {
  return R"(<Override PartName="/)" + part + R"(" ContentType=")" + kXmlType + type + R"(+xml"/>)";
}

// The target is relative to the folder of the workbook part, xl/, so "styles.xml" means
// xl/styles.xml.
std::string Relationship(std::size_t id, const char* type, const std::string& target) {
  return R"(<Relationship Id="rId)" + std::to_string(id) + R"(" Type=")" + kRel + "/" + type + R"(" Target=")" +
         target + R"("/>)";
}

}  // namespace

std::string SheetPartName(std::size_t number) { return "xl/worksheets/sheet" + std::to_string(number) + ".xml"; }

std::string ContentTypesXml(std::size_t sheets, bool shared_strings) {
  std::string text =
      std::string(kXmlDecl) +
      R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)" +
      Override(kStylesName, "styles") + Override(kWorkbookName, "sheet.main");
  for (std::size_t n = 1; n <= sheets; ++n) text += Override(SheetPartName(n), "worksheet");
  if (shared_strings) text += Override(kSharedStringsName, "sharedStrings");
  return text += "</Types>";
}

std::string_view RootRelsXml() {
  // Static, so the returned view stays valid after the call.
  static const std::string text =
      std::string(kXmlDecl) +
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type=")" +
      kRel + R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
  return text;
}

std::string WorkbookXml(const std::vector<std::string>& sheet_names) {
  std::string text =
      std::string(kXmlDecl) + R"(<workbook xmlns=")" + kMain + R"(" xmlns:r=")" + kRel +
      R"("><bookViews><workbookView xWindow="240" yWindow="15" windowWidth="16095" windowHeight="9660"/>)"
      R"(</bookViews><sheets>)";
  for (std::size_t i = 0; i < sheet_names.size(); ++i) {
    // Sheet i gets rId(i + 1), the id under which WorkbookRelsXml lists the part sheet(i + 1).xml.
    // The order of the names therefore decides which part each one names.
    const std::string id = std::to_string(i + 1);
    text += R"(<sheet name=")" + sheet_names[i] + R"(" sheetId=")" + id + R"(" r:id="rId)" + id + R"("/>)";
  }
  return text + R"(</sheets><calcPr calcId="124519" fullCalcOnLoad="1"/></workbook>)";
}

std::string WorkbookRelsXml(std::size_t sheets, bool shared_strings) {
  std::string text =
      std::string(kXmlDecl) + R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  for (std::size_t n = 1; n <= sheets; ++n)
    text += Relationship(n, "worksheet", "worksheets/sheet" + std::to_string(n) + ".xml");
  // The ids after the sheets' own, so that rId1 to rIdN stay with the sheets: with 3 sheets the
  // styles are rId4 and the shared strings rId5.
  text += Relationship(sheets + 1, "styles", "styles.xml");
  if (shared_strings) text += Relationship(sheets + 2, "sharedStrings", "sharedStrings.xml");
  return text += "</Relationships>";
}

// The count of cellXfs must match the xf elements that follow, so both depend on centred. A cell
// names its style by position in that list, which is why the plain one comes first.
std::string StylesXml(bool centred) {
  constexpr std::string_view kPlain = R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)";
  constexpr std::string_view kCentred =
      R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0" applyAlignment="1">)"
      R"(<alignment horizontal="center" vertical="center"/></xf>)";
  return std::string(kXmlDecl) + R"(<styleSheet xmlns=")" + kMain +
         R"("><fonts count="1"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>)"
         R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/>)"
         R"(</fill></fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
         R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)" +
         (centred ? R"(<cellXfs count="2">)" : R"(<cellXfs count="1">)") + std::string(kPlain) +
         (centred ? std::string(kCentred) : std::string()) +
         R"(</cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>)";
}

namespace {

// The longest range a sheet can have, 13 characters, from the first cell to the last one of the
// largest sheet. It sets the size kept for the head.
constexpr std::string_view kWidestDimension = "A1:XFD1048576";

std::string UnpaddedHead(std::string_view dimension) {
  return std::string(kXmlDecl) + R"(<worksheet xmlns=")" + kMain + R"(" xmlns:r=")" + kRel + R"("><dimension ref=")" +
         std::string(dimension) + R"("/>)";
}

// Follows the padding, so the spaces fall between two elements, where they carry no meaning.
constexpr std::string_view kHeadRest = R"(<sheetViews><sheetView tabSelected="1" workbookViewId="0"/></sheetViews>)"
                                       R"(<sheetFormatPr defaultRowHeight="15"/><sheetData>)";
constexpr std::string_view kPageMargins =
    R"(<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>)";

}  // namespace

std::string SheetHeadXml(std::string_view dimension) {
  std::string head = UnpaddedHead(dimension);
  // Pads up to the size of the widest head: "A1" is 11 characters shorter than kWidestDimension
  // and gets 11 spaces. The dimension must not be longer than kWidestDimension, or the unsigned
  // subtraction wraps around.
  head.append(SheetHeadXmlSize() - head.size() - kHeadRest.size(), ' ');
  return head += kHeadRest;
}

std::size_t SheetHeadXmlSize() { return UnpaddedHead(kWidestDimension).size() + kHeadRest.size(); }

std::string_view SheetTailXml() {
  static const std::string text = "</sheetData>" + std::string(kPageMargins) + "</worksheet>";
  return text;
}

std::string WholeSheetHeadXml(std::string_view dimension, bool selected, std::string_view cols) {
  // The format fixes the order of these elements: cols goes after sheetFormatPr and before
  // sheetData. Only a selected sheet carries tabSelected.
  return UnpaddedHead(dimension) + "<sheetViews><sheetView " + (selected ? R"(tabSelected="1" )" : "") +
         R"(workbookViewId="0"/></sheetViews><sheetFormatPr defaultRowHeight="15"/>)" + std::string(cols) +
         "<sheetData>";
}

std::string WholeSheetTailXml(std::string_view merges) {
  // The merged cells must stand between sheetData and pageMargins, again by the format's order.
  return "</sheetData>" + std::string(merges) + std::string(kPageMargins) + "</worksheet>";
}

}  // namespace workbook
