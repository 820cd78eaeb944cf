/*
 * Runs a statement outside any transaction opened here and turns its result set into a JSON array
 * of objects. The parameter check comes first, then the optional paging text, then the query; a
 * refusal or a query error is returned in place of rows. Each cell passes through getValue with
 * its column's type name and then through ValueJson.
 */
#include "data_api/menu.hpp"

#include <algorithm>

#include "db/query.hpp"
#include "json/time.hpp"

namespace data_api {

nlohmann::json ValueJson(Value&& v) {
  struct Visit {
    nlohmann::json operator()(std::monostate) const { return nullptr; }
    nlohmann::json operator()(std::int64_t x) const { return x; }
    nlohmann::json operator()(std::uint64_t x) const { return x; }
    nlohmann::json operator()(double x) const { return x; }
    nlohmann::json operator()(bool x) const { return x; }
    nlohmann::json operator()(std::string& x) const { return std::move(x); }
    nlohmann::json operator()(const db_driver::LocalDateTime& t) const { return json::FormatRfc3339(t); }
  };
  return std::visit(Visit{}, v);
}

e::Result<nlohmann::json> QueryByMapMenu(db_driver::Engine& engine, const std::string& sql, std::int64_t offset,
                                         std::int64_t count, const db_driver::Args& args) {
  if (auto refused = db::sqlCheckParam(sql)) return *refused;
  std::string text = sql;
  // A negative offset counts as 0: offset -5 with count 10 appends " limit 0,10".
  if (count > 0) text += " limit " + std::to_string(std::max<std::int64_t>(offset, 0)) + "," + std::to_string(count);
  auto rs = engine.Query(text, args);
  if (!rs.ok()) return rs.error();
  nlohmann::json rows = nlohmann::json::array();
  for (auto& row : rs->rows) {
    nlohmann::json obj = nlohmann::json::object();
    // Columns that share a name share one member, so the rightmost value stays.
    for (std::size_t i = 0; i < rs->columns.size() && i < row.size(); ++i)
      obj[rs->columns[i].name] = ValueJson(getValue(row[i], rs->columns[i].type_name));
    rows.push_back(std::move(obj));
  }
  return rows;
}

}  // namespace data_api
