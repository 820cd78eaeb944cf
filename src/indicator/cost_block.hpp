#pragma once
// The cost-item block: eight sheet rows for one entity, one per cost item, the entity's name in
// column A merged over them, the year-to-date figures from column B and twelve months of seven
// figures to their right, placed unchanged from a year statement and a month statement.
#include <cstdint>
#include <string>

#include "db_driver/engine.hpp"
#include "indicator/book.hpp"
#include "indicator/statement.hpp"

namespace indicator {

// The group layout shows twelve year fields (B to M) and months from N; the pasture layout
// eight (B to I) and months from J.
enum class Layout { kGroup, kPasture };

struct BlockUse {
  std::string year_statement;
  std::string month_statement;
  Layout layout = Layout::kGroup;
  std::string name;  // column A
  Bindings bindings;
  bool month_one_without_num = false;  // a month row without a num column fills month 1
};

inline constexpr int kCostItems = 8;
// The cost-item labels in row order, as the statements return them in ftype.
extern const char* const kCostItemLabels[kCostItems];

// Writes the block into rows first_row to first_row+7 (counted from 1). Failures of lookups and
// statements are printed on standard error and leave that half at its defaults.
void WriteBlock(db_driver::Engine& engine, Sheet& sheet, const BlockUse& use, std::uint32_t first_row);

// A pasture's block on the group sheet.
void GetMailDataByPasture(db_driver::Engine& engine, Sheet& sheet, const std::string& pasture_name,
                          const std::string& date, const db_driver::Arg& pasture_id, std::uint32_t first_row);

// A department's block on a pasture sheet.
void GetMailDataByDept(db_driver::Engine& engine, Sheet& sheet, const std::string& dept_name, const std::string& date,
                       const db_driver::Arg& dept_id, const db_driver::Arg& pasture_id, std::uint32_t first_row);

}  // namespace indicator
