#include "workbook/parts.hpp"

namespace workbook {
namespace {

constexpr std::string_view kXmlDecl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                      "\n";
constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

}  // namespace

std::string_view ContentTypesXml() {
  static const std::string text =
      std::string(kXmlDecl) +
      R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)"
      R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
      R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
      R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
      R"(</Types>)";
  return text;
}

std::string_view RootRelsXml() {
  static const std::string text =
      std::string(kXmlDecl) +
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type=")" +
      kRel + R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
  return text;
}

std::string WorkbookXml(std::string_view sheet_name) {
  return std::string(kXmlDecl) + R"(<workbook xmlns=")" + kMain + R"(" xmlns:r=")" + kRel +
         R"("><bookViews><workbookView xWindow="240" yWindow="15" windowWidth="16095" windowHeight="9660"/>)"
         R"(</bookViews><sheets><sheet name=")" +
         std::string(sheet_name) +
         R"(" sheetId="1" r:id="rId1"/></sheets><calcPr calcId="124519" fullCalcOnLoad="1"/>)"
         R"(</workbook>)";
}

std::string_view WorkbookRelsXml() {
  static const std::string text =
      std::string(kXmlDecl) +
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type=")" +
      kRel + R"(/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type=")" + kRel +
      R"(/styles" Target="styles.xml"/></Relationships>)";
  return text;
}

std::string_view StylesXml() {
  static const std::string text =
      std::string(kXmlDecl) + R"(<styleSheet xmlns=")" + kMain +
      R"("><fonts count="1"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>)"
      R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/>)"
      R"(</fill></fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
      R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
      R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
      R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>)";
  return text;
}

namespace {

constexpr std::string_view kWidestDimension = "A1:XFD1048576";

std::string UnpaddedHead(std::string_view dimension) {
  return std::string(kXmlDecl) + R"(<worksheet xmlns=")" + kMain + R"(" xmlns:r=")" + kRel + R"("><dimension ref=")" +
         std::string(dimension) + R"("/>)";
}

constexpr std::string_view kHeadRest = R"(<sheetViews><sheetView tabSelected="1" workbookViewId="0"/></sheetViews>)"
                                       R"(<sheetFormatPr defaultRowHeight="15"/><sheetData>)";

}  // namespace

std::string SheetHeadXml(std::string_view dimension) {
  std::string head = UnpaddedHead(dimension);
  head.append(SheetHeadXmlSize() - head.size() - kHeadRest.size(), ' ');
  return head += kHeadRest;
}

std::size_t SheetHeadXmlSize() { return UnpaddedHead(kWidestDimension).size() + kHeadRest.size(); }

std::string_view SheetTailXml() {
  return R"(</sheetData><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>)"
         R"(</worksheet>)";
}

}  // namespace workbook
