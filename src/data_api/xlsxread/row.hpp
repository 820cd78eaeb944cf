#pragma once
// One row of a sheet: the cell texts by column from 0, a missing cell "". A row keeps the texts of
// its own cells; cells of shared strings refer to the workbook's table and are valid while the
// workbook lives.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace data_api::xlsxread {

class Row {
 public:
  std::size_t size() const { return cells_.size(); }
  bool empty() const { return cells_.empty(); }
  std::string_view operator[](std::size_t column) const;
  std::vector<std::string> Texts() const;

  // Sets the cell to a copy of text, or to text that outlives the row.
  void Keep(std::size_t column, std::string_view text);
  void Refer(std::size_t column, std::string_view text);

 private:
  struct Cell {
    const char* shared = nullptr;  // null: the text is at `at` in own_
    std::size_t at = 0;
    std::size_t size = 0;
  };
  Cell& At(std::size_t column);

  std::vector<Cell> cells_;
  std::string own_;
};

}  // namespace data_api::xlsxread
