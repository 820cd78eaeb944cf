#pragma once
// Reading the cells of result rows by column name.
#include <map>
#include <string>

#include "db_driver/value.hpp"
#include "indicator/book.hpp"

namespace indicator {

// Reads columns of result rows by name; a column the rows lack reads as an empty text.
class Columns {
 public:
  explicit Columns(const db_driver::ResultSet& rs) {
    for (std::size_t i = 0; i < rs.columns.size(); ++i) index_.emplace(rs.columns[i].name, i);
  }
  bool has(const std::string& name) const { return index_.contains(name); }
  const db_driver::Cell* find(const db_driver::Row& row, const std::string& name) const {
    auto it = index_.find(name);
    return it == index_.end() || it->second >= row.size() ? nullptr : &row[it->second];
  }
  CellValue value(const db_driver::Row& row, const std::string& name) const {
    const auto* cell = find(row, name);
    return cell ? FromDatabase(*cell) : CellValue(std::string());
  }

 private:
  std::map<std::string, std::size_t> index_;
};

}  // namespace indicator
