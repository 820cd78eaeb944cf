/*
 * Collects the cells, column widths and merged ranges of one sheet and checks each on entry. The
 * cell writers go through Put or, for a plain blank, erase the cell; SetWidth and Merge test a new
 * range against those already stored. A refused call returns its error before anything is changed,
 * and an empty status means success.
 */
#include "workbook/book_sheet.hpp"

#include <cmath>
#include <iterator>

#include "workbook/cell_text.hpp"
#include "workbook/sheet_limits.hpp"

namespace workbook {
namespace {

constexpr double kMaxWidth = 255;  // characters, as spreadsheets take it

// Indexes count from 0, so the last valid row is rows - 1.
bool InSheet(std::uint32_t row, std::uint32_t col) { return row < SheetLimits{}.rows && col < SheetLimits{}.columns; }

// Both ends are inclusive: columns 0 to 2 and 2 to 4 overlap, 0 to 2 and 3 to 4 do not.
bool Overlap(const CellRange& a, const CellRange& b) {
  return a.first_row <= b.last_row && b.first_row <= a.last_row && a.first_col <= b.last_col &&
         b.first_col <= a.last_col;
}

}  // namespace

e::Status BookSheet::Put(std::uint32_t row, std::uint16_t col, Cell cell) {
  if (!InSheet(row, col)) return e::Error{"workbook: cell outside the sheet"};
  cells_.insert_or_assign({row, col}, std::move(cell));
  return std::nullopt;
}

e::Status BookSheet::WriteText(std::uint32_t row, std::uint16_t col, std::string_view text, CellStyle style) {
  if (text.empty()) return WriteBlank(row, col, style);
  std::string scratch;
  return Put(row, col, Cell{std::string(CellText(text, scratch)), style});
}

e::Status BookSheet::WriteNumber(std::uint32_t row, std::uint16_t col, double value, CellStyle style) {
  if (!std::isfinite(value)) return e::Error{"workbook: a number that is not finite"};
  return Put(row, col, Cell{value, style});
}

e::Status BookSheet::WriteBlank(std::uint32_t row, std::uint16_t col, CellStyle style) {
  if (style != CellStyle::kPlain) return Put(row, col, Cell{Blank{}, style});
  if (!InSheet(row, col)) return e::Error{"workbook: cell outside the sheet"};
  // Writing a plain blank, or an empty plain text, over a cell removes it.
  cells_.erase({row, col});
  return std::nullopt;
}

e::Status BookSheet::SetWidth(std::uint16_t first_col, std::uint16_t last_col, double width) {
  if (first_col > last_col || !InSheet(0, last_col)) return e::Error{"workbook: columns outside the sheet"};
  // Written as a negation so that NaN, which fails both comparisons, is refused too.
  if (!(width >= 0 && width <= kMaxWidth)) return e::Error{"workbook: a column width past 0 to 255"};
  // The only range that can overlap is the last one that starts at or before last_col.
  if (auto it = widths_.upper_bound(last_col); it != widths_.begin() && std::prev(it)->second.last_col >= first_col)
    return e::Error{"workbook: column widths overlap"};
  // The key is new here, since a stored range with the same first column would have overlapped.
  widths_.emplace(first_col, Width{last_col, width});
  return std::nullopt;
}

e::Status BookSheet::Merge(const CellRange& range) {
  // With first not past last, testing the last corner covers the first one as well.
  if (range.first_row > range.last_row || range.first_col > range.last_col || !InSheet(range.last_row, range.last_col))
    return e::Error{"workbook: a merged range outside the sheet"};
  if (range.first_row == range.last_row && range.first_col == range.last_col)
    return e::Error{"workbook: a merged range of one cell"};
  for (const auto& m : merges_)
    if (Overlap(m, range)) return e::Error{"workbook: merged ranges overlap"};
  merges_.push_back(range);
  return std::nullopt;
}

}  // namespace workbook
