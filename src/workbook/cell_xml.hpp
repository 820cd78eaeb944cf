#pragma once
// The XML of sheet rows and text cells, appended to a buffer.
#include <cstdint>
#include <string>
#include <string_view>

namespace workbook {

// "A1" for row 0, column 0.
void AppendCellRef(std::string& xml, std::uint32_t row, std::uint16_t col);
// "B2" for a range of one cell, else its first and last corners ("A1:C9").
std::string RangeRef(std::uint32_t first_row, std::uint16_t first_col, std::uint32_t last_row, std::uint16_t last_col);
// "<row r=\"N\">" for the row from 0.
void AppendRowStart(std::string& xml, std::uint32_t row);
// The <t> element of a text made fit by CellText (cell_text.hpp): &, < and > as entities, the
// text's spaces kept when it starts or ends with one.
void AppendTextElement(std::string& xml, std::string_view text);
// An inline text cell of such a text.
void AppendTextCell(std::string& xml, std::uint32_t row, std::uint16_t col, std::string_view text);

}  // namespace workbook
