/*
 * Builds the XML of rows and inline text cells by appending to a buffer the caller owns, without
 * clearing it. AppendTextCell joins AppendCellRef for the position and AppendTextElement for the
 * content. Rows and columns count from 0 here and become 1-based numbers and letters only in the
 * output.
 */
#include "workbook/cell_xml.hpp"

#include <array>
#include <charconv>

namespace workbook {
namespace {

// The bytes written as an entity.
constexpr std::array<bool, 256> kEntity = [] {
  std::array<bool, 256> c{};
  c['&'] = true;
  c['<'] = true;
  c['>'] = true;
  return c;
}();

void AppendNumber(std::string& xml, std::uint32_t n) {
  char buf[16];
  const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
  xml.append(buf, end);
}

// Letters are base 26 without a zero digit, hence the c - 1 in each step; they come out last first
// and are then reversed. Column 27 gives c = 28: 'B', then c = 1: 'A', so "AB". Four letters are
// enough for the largest uint16_t.
void AppendColumn(std::string& xml, std::uint16_t col) {
  char buf[4];
  int n = 0;
  for (unsigned c = col + 1u; c > 0; c = (c - 1) / 26) buf[n++] = static_cast<char>('A' + (c - 1) % 26);
  while (n > 0) xml.push_back(buf[--n]);
}

void AppendEscaped(std::string& xml, std::string_view text) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (!kEntity[b]) continue;
    // Copies the plain bytes since the last entity in one go; run then starts after the replaced
    // byte.
    xml.append(text.data() + run, i - run);
    run = i + 1;
    xml += b == '&' ? "&amp;" : b == '<' ? "&lt;" : "&gt;";
  }
  xml.append(text.data() + run, text.size() - run);
}

// XML readers may drop such characters at a text's ends unless the element says
// xml:space="preserve".
bool KeptSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

void AppendCellRef(std::string& xml, std::uint32_t row, std::uint16_t col) {
  AppendColumn(xml, col);
  AppendNumber(xml, row + 1);
}

std::string RangeRef(std::uint32_t first_row, std::uint16_t first_col, std::uint32_t last_row, std::uint16_t last_col) {
  std::string ref;
  AppendCellRef(ref, first_row, first_col);
  if (first_row == last_row && first_col == last_col) return ref;
  ref += ':';
  AppendCellRef(ref, last_row, last_col);
  return ref;
}

void AppendRowStart(std::string& xml, std::uint32_t row) {
  xml += "<row r=\"";
  AppendNumber(xml, row + 1);
  xml += "\">";
}

void AppendTextElement(std::string& xml, std::string_view text) {
  const bool keep = !text.empty() && (KeptSpace(text.front()) || KeptSpace(text.back()));
  xml += keep ? "<t xml:space=\"preserve\">" : "<t>";
  AppendEscaped(xml, text);
  xml += "</t>";
}

void AppendTextCell(std::string& xml, std::uint32_t row, std::uint16_t col, std::string_view text) {
  xml += "<c r=\"";
  AppendCellRef(xml, row, col);
  xml += "\" t=\"inlineStr\"><is>";
  AppendTextElement(xml, text);
  xml += "</is></c>";
}

}  // namespace workbook
