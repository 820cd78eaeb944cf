#pragma once
// What the two standards grids share: page arithmetic, the pasture columns, the page of main
// rows, the total, the envelope and the answer.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/services.hpp"
#include "db_driver/engine.hpp"
#include "e/result.hpp"
#include "http/context.hpp"

namespace reports::standards {

// The page start: offset - 1, times the page size when both are positive.
std::int64_t PageStart(std::int64_t offset, std::int64_t size);

// One pasture column per pasture name: {"label": name, "id": id, "property": "m<j>"}; none when
// the pasture list fails.
nlohmann::json PastureColumns(db_driver::Engine& engine);

// The main statement limited to the page; no rows when it fails.
db_driver::ResultSet MainPage(db_driver::Engine& engine, const std::string& sql, const db_driver::Args& args,
                              std::int64_t start, std::int64_t size);

// The count of the whole selection when the page size exceeds 1 and the count succeeds, else
// the rows on the page.
std::int64_t Total(db_driver::Engine& engine, const std::string& main_sql, const db_driver::Args& args,
                   std::int64_t size, std::size_t rows_on_page);

// {"code":0,"list":[columns,rows],"message":"ok","pageNum":…,"pageSize":size,"pages":…,"total":total}
nlohmann::json Envelope(nlohmann::json columns, nlohmann::json rows, std::int64_t total, std::int64_t start,
                        std::int64_t size);

// A key of a pasture column: prefix and number, "m1", "pastureId2".
std::string Numbered(const char* prefix, std::size_t n);

// The index of a column by name.
std::optional<std::size_t> ColumnIndex(const db_driver::ResultSet& rs, const std::string& name);
// The cell of a named column; null when the result has no such column.
const db_driver::Cell& CellOf(const db_driver::ResultSet& rs, const db_driver::Row& row, const std::string& name);

// Replaces "?name" markers, left to right, by "?" and gives their values in that order.
struct Named {
  std::string sql;
  db_driver::Args args;
};
Named BindNamed(const std::string& sql, const std::map<std::string, std::string>& values);

}  // namespace reports::standards

namespace reports::standards {

// How a grid's pivot rows are made: keys copied from the main row, the columns that a detail row
// must share with the main row, and the detail column that fills a pasture's cell.
struct PivotKind {
  std::vector<std::pair<std::string, std::string>> copied;  // answer key, main column
  std::vector<std::string> shared;
  std::string value;
};

// One row per main row: m1..mL empty, the copied keys, every pastureId<j>, and each cell that a
// matching detail row of that pasture name fills (the last match wins).
nlohmann::json PivotRows(const db_driver::ResultSet& main, const db_driver::ResultSet& detail,
                         const nlohmann::json& columns, const PivotKind& kind);

// A grid's statements: the main one, paged and counted, and the detail one whose rows fill the
// pasture cells.
struct GridQuery {
  std::string main_sql;
  db_driver::Args main_args;
  std::string detail_sql;
  db_driver::Args detail_args;
};

// A grid request: the standards opening, then the grid of the page that the body's "offset" and
// "pagecount" ask for, of the statements query_of makes of the body, in its Envelope. A failed
// detail statement is printed and answered with its error.
void ServeGrid(http::Context& c, const app::Services& services, const PivotKind& kind,
               GridQuery (*query_of)(const nlohmann::json& body));

}  // namespace reports::standards
