#pragma once
// An indicator workbook held in memory: sheets of cells, merged ranges, column widths and one centred range per
// sheet, written out in one go by SaveBook (save.hpp). These workbooks are small (a few hundred
// rows), so holding them whole lets a style reach cells written before it.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "db_driver/value.hpp"
#include "e/result.hpp"

namespace indicator {

// A cell's content: an empty text shows as a blank cell.
using CellValue = std::variant<std::string, std::int64_t, double>;

// From a database value, its type kept: text stays text, numbers numbers, NULL an empty text.
CellValue FromDatabase(const db_driver::Cell& cell);

struct Range {
  std::uint32_t first_row = 0, last_row = 0;  // from 0
  std::uint16_t first_col = 0, last_col = 0;  // from 0 (A is 0)
};

struct ColumnWidth {
  std::uint16_t first_col = 0, last_col = 0;  // from 0
  double width = 0;                           // in characters
};

class Sheet {
 public:
  explicit Sheet(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  // Row and column from 0. A cell the saved file cannot hold (CheckCell) is not written.
  e::Status Set(std::uint32_t row, std::uint16_t col, CellValue value);
  // Writes the values rightwards from the cell, the first one into it; when one of them cannot
  // be held, none is written.
  [[nodiscard]] e::Status SetRow(std::uint32_t row, std::uint16_t col, const std::vector<CellValue>& values);
  void Merge(const Range& range) { merges_.push_back(range); }
  // The cells of the range, written or not, are centred horizontally and vertically.
  void Centre(const Range& range) { centred_ = range; }
  void SetWidth(const ColumnWidth& width) { widths_.push_back(width); }

  const std::map<std::pair<std::uint32_t, std::uint16_t>, CellValue>& cells() const { return cells_; }
  const std::vector<Range>& merges() const { return merges_; }
  const std::optional<Range>& centred() const { return centred_; }
  const std::vector<ColumnWidth>& widths() const { return widths_; }

 private:
  std::string name_;
  std::map<std::pair<std::uint32_t, std::uint16_t>, CellValue> cells_;
  std::vector<Range> merges_;
  std::optional<Range> centred_;
  std::vector<ColumnWidth> widths_;
};

class Book {
 public:
  // Adds a sheet at the end, its name made fit for a sheet (SheetName) and, when the book has a
  // sheet of that name already, made unique by " (2)", " (3)" and so on. The reference stays
  // valid while the book lives.
  Sheet& AddSheet(const std::string& name);
  const std::deque<Sheet>& sheets() const { return sheets_; }

 private:
  bool Has(const std::string& name) const;
  std::deque<Sheet> sheets_;
};

// A name a workbook accepts for a sheet: the characters : \ / ? * [ ] and those XML cannot carry
// (workbook::XmlForbidden) become "_", bytes that are not UTF-8 U+FFFD, the text is cut to 31
// characters, and an empty name becomes "Sheet".
std::string SheetName(const std::string& name);

// Whether a saved workbook can hold the value at the cell: rows up to 1 048 576, columns up to
// 16 384 and texts up to 32 767 UTF-16 units (workbook::CellUnits).
e::Status CheckCell(std::uint32_t row, std::uint32_t col, const CellValue& value);

// Cell references of the sheets, for tests and messages: column 0 is "A", 26 is "AA".
std::string ColumnName(std::uint16_t col);

}  // namespace indicator
