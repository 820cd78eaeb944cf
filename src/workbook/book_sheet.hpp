#pragma once
// One sheet of a workbook held whole in memory (book_writer.hpp writes it): text, number and
// blank cells, each plain or centred, column widths and merged ranges. Cells come in any order;
// a cell written again replaces the one before.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "e/result.hpp"

namespace workbook {

enum class CellStyle : std::uint8_t { kPlain, kCentred };

struct CellRange {
  std::uint32_t first_row = 0, last_row = 0;  // from 0
  std::uint16_t first_col = 0, last_col = 0;  // from 0
};

class BookSheet {
 public:
  explicit BookSheet(std::string name) : name_(std::move(name)) {}

  // A text cell (row and column from 0, within SheetLimits), written as CellText (cell_text.hpp)
  // makes it, which cuts it at a cell's 32767 UTF-16 units. An empty text is a blank cell.
  e::Status WriteText(std::uint32_t row, std::uint16_t col, std::string_view text, CellStyle style);
  // A number cell; the number finite.
  e::Status WriteNumber(std::uint32_t row, std::uint16_t col, double value, CellStyle style);
  // A blank cell of the style; a plain one is no cell.
  e::Status WriteBlank(std::uint32_t row, std::uint16_t col, CellStyle style);
  // The width of the columns in characters (a cell's padding is added as spreadsheets do), from 0
  // to 255; ranges do not overlap.
  e::Status SetWidth(std::uint16_t first_col, std::uint16_t last_col, double width);
  // A merged range of more than one cell; ranges do not overlap.
  e::Status Merge(const CellRange& range);

  struct Blank {};
  using Value = std::variant<Blank, std::string, double>;
  struct Cell {
    Value value;
    CellStyle style = CellStyle::kPlain;
  };
  struct Width {
    std::uint16_t last_col = 0;
    double width = 0;
  };

  const std::string& name() const { return name_; }
  const std::map<std::pair<std::uint32_t, std::uint16_t>, Cell>& cells() const { return cells_; }
  const std::map<std::uint16_t, Width>& widths() const { return widths_; }  // by first column
  const std::vector<CellRange>& merges() const { return merges_; }

 private:
  e::Status Put(std::uint32_t row, std::uint16_t col, Cell cell);

  std::string name_;
  std::map<std::pair<std::uint32_t, std::uint16_t>, Cell> cells_;
  std::map<std::uint16_t, Width> widths_;
  std::vector<CellRange> merges_;
};

}  // namespace workbook
