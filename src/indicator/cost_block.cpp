/*
 * Fills the eight rows of a cost block from two statements, one for the year figures and one for
 * the months. WriteBlock looks both up, writes the entity's name, then runs and places the year
 * half followed by the month half. The halves are independent: when one fails, its defaults are
 * written and the other still goes ahead. Result rows are placed by the label in ftype, not by the
 * order in which they arrive.
 */
#include "indicator/cost_block.hpp"

#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <vector>

#include "console/console.hpp"
#include "indicator/columns.hpp"

namespace indicator {

// The position of a label is its row in the block, and ItemOf compares ftype with these texts
// exactly. A label changed here alone would make its result rows go unmatched.
const char* const kCostItemLabels[kCostItems] = {
    "维修费（万元）",   "电费（万元）", "燃动费（万元）", "水费（万元）",
    "设备指标（万元）", "电量（度）",   "用水量（吨）",   "柴油用量（L）",
};

namespace {

// The order is the column order from B on. The pasture layout takes the first eight, ftype to
// dacY, so a field inserted among them shifts both layouts.
constexpr std::array<const char*, 12> kYearFields = {"ftype",    "monthBudget", "monthLimit", "qmonthBudget",
                                                     "sumPrice", "asave",       "dac",        "dacY",
                                                     "cowNum",   "saleNum",     "cowprice",   "milkprice"};
constexpr std::array<const char*, 7> kMonthFields = {"monthBudget", "monthLimit", "qmonthBudget", "sumPrice",
                                                     "asave",       "dac",        "dacY"};
constexpr int kMonths = 12;
constexpr int kMonthCells = kMonths * static_cast<int>(kMonthFields.size());

std::size_t YearFieldCount(Layout layout) { return layout == Layout::kGroup ? 12 : 8; }
std::uint16_t MonthColumn(Layout layout) { return layout == Layout::kGroup ? 13 : 9; }  // N or J, from 0

// A missing column, a NULL, a value that is not text and an unknown label all give none, and both
// callers then skip the row.
std::optional<int> ItemOf(const db_driver::Cell* ftype) {
  const auto* text = ftype ? std::get_if<std::string>(ftype) : nullptr;
  if (!text) return std::nullopt;
  for (int k = 0; k < kCostItems; ++k)
    if (*text == kCostItemLabels[k]) return k;
  return std::nullopt;
}

// The month number 1 to 12 written in num; none for anything else.
std::optional<int> MonthOf(const db_driver::Cell* num) {
  const auto* text = num ? std::get_if<std::string>(num) : nullptr;
  if (!text) return std::nullopt;
  int n = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
  // The whole text has to be the number: "3" and "03" give 3, while "3 ", "13" and an empty text
  // give none.
  if (ec != std::errc() || end != text->data() + text->size() || n < 1 || n > kMonths) return std::nullopt;
  return n;
}

// Looks the statement up and runs it bound from the use; failures are printed and give no rows.
std::optional<db_driver::ResultSet> RunIndicator(db_driver::Engine& engine, const e::Result<Statement>& stmt,
                                                 const Bindings& bindings) {
  if (!stmt.ok()) {
    console::WriteStderr(stmt.error().message);
    return std::nullopt;
  }
  auto rows = engine.Query(stmt->sql, BindParams(stmt->params, bindings));
  if (!rows.ok()) {
    console::WriteStderr(rows.error().message);
    return std::nullopt;
  }
  return std::move(rows).value();
}

void WriteYearRows(Sheet& sheet, const BlockUse& use, const std::optional<db_driver::ResultSet>& rows,
                   std::uint32_t top) {
  // An empty slot marks an item without a result row. When two rows carry the same label, the
  // later one replaces the earlier.
  std::array<std::optional<std::vector<CellValue>>, kCostItems> year;
  if (rows) {
    const Columns cols(*rows);
    for (const auto& row : rows->rows) {
      const auto item = ItemOf(cols.find(row, "ftype"));
      if (!item) continue;
      std::vector<CellValue> fields;
      for (std::size_t i = 0; i < YearFieldCount(use.layout); ++i) fields.push_back(cols.value(row, kYearFields[i]));
      year[*item] = std::move(fields);
    }
  }
  for (int k = 0; k < kCostItems; ++k) {
    const auto row = top + static_cast<std::uint32_t>(k);
    // The year fields begin with ftype, so a found row brings its own label into column B. An item
    // without a row gets just the label there, and its figures stay blank.
    if (auto err = year[k] ? sheet.SetRow(row, 1, *year[k]) : sheet.Set(row, 1, std::string(kCostItemLabels[k])))
      console::WriteStderr(err->message);
  }
}

void WriteMonthRows(Sheet& sheet, const BlockUse& use, const std::optional<db_driver::ResultSet>& rows,
                    std::uint32_t top) {
  // Months start as the number 0, so a month without a result row shows 0. In a month that has
  // one, a column the result lacks overwrites that 0 with a blank.
  std::vector<std::vector<CellValue>> months(kCostItems, std::vector<CellValue>(kMonthCells, std::int64_t{0}));
  if (rows) {
    const Columns cols(*rows);
    for (const auto& row : rows->rows) {
      const auto item = ItemOf(cols.find(row, "ftype"));
      if (!item) continue;
      auto month = MonthOf(cols.find(row, "num"));
      // Month 1 is assumed just when the result has no num column at all. A num that is present
      // but unreadable still gets its row passed over.
      if (!cols.has("num") && use.month_one_without_num) month = 1;
      if (!month) {
        console::WriteStderr(use.month_statement + ": a month row without a month number 1 to 12 is passed over");
        continue;
      }
      // March starts at (3 - 1) * 7 = 14 and fills cells 14 to 20. In the group layout that is
      // sheet column 13 + 14 = 27, which is AB.
      const auto start = static_cast<std::size_t>(*month - 1) * kMonthFields.size();
      for (std::size_t f = 0; f < kMonthFields.size(); ++f) months[*item][start + f] = cols.value(row, kMonthFields[f]);
    }
  }
  for (int k = 0; k < kCostItems; ++k)
    if (auto err = sheet.SetRow(top + static_cast<std::uint32_t>(k), MonthColumn(use.layout), months[k]))
      console::WriteStderr(err->message);
}

}  // namespace

void WriteBlock(db_driver::Engine& engine, Sheet& sheet, const BlockUse& use, std::uint32_t first_row) {
  const auto year_stmt = LookupStatement(engine, use.year_statement);
  const auto month_stmt = LookupStatement(engine, use.month_statement);
  // first_row counts from 1 and must be at least 1, since the subtraction is unsigned and 0 would
  // wrap to a huge row.
  const std::uint32_t top = first_row - 1;
  if (auto err = sheet.Set(top, 0, use.name)) console::WriteStderr(err->message);
  sheet.Merge({top, top + kCostItems - 1, 0, 0});
  WriteYearRows(sheet, use, RunIndicator(engine, year_stmt, use.bindings), top);
  WriteMonthRows(sheet, use, RunIndicator(engine, month_stmt, use.bindings), top);
}

void GetMailDataByPasture(db_driver::Engine& engine, Sheet& sheet, const std::string& pasture_name,
                          const std::string& date, const db_driver::Arg& pasture_id, std::uint32_t first_row) {
  BlockUse use{
      "getMailReportMY", "getMailReportMM", Layout::kGroup, pasture_name, {{"month", date}, {"pastureId", pasture_id}}};
  WriteBlock(engine, sheet, use, first_row);
}

void GetMailDataByDept(db_driver::Engine& engine, Sheet& sheet, const std::string& dept_name, const std::string& date,
                       const db_driver::Arg& dept_id, const db_driver::Arg& pasture_id, std::uint32_t first_row) {
  BlockUse use{"getMailReportBY",
               "getMailReportBM",
               Layout::kPasture,
               dept_name,
               {{"month", date}, {"pastureId", pasture_id}, {"departmentId", dept_id}}};
  // The department month statement may return rows without a num column; they then count as
  // January.
  use.month_one_without_num = true;
  WriteBlock(engine, sheet, use, first_row);
}

}  // namespace indicator
