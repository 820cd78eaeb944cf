#include "restful/page.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "json/time.hpp"
#include "restful/value_text.hpp"

namespace restful {
namespace {

// The distinct column names in order of first appearance, each with the index of its last
// column (a later column of the same name wins, as in a row object).
std::vector<std::pair<std::string, std::size_t>> DistinctColumns(const std::vector<models::Column>& columns) {
  std::vector<std::pair<std::string, std::size_t>> out;
  std::unordered_map<std::string_view, std::size_t> seen;
  out.reserve(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    auto [it, fresh] = seen.try_emplace(columns[i].name, out.size());
    if (fresh)
      out.emplace_back(columns[i].name, i);
    else
      out[it->second].second = i;
  }
  return out;
}

// Ceiling of n / d for d > 0 (C++ division truncates toward zero, the ceiling for n <= 0).
std::int64_t CeilDiv(std::int64_t n, std::int64_t d) { return n > 0 ? (n - 1) / d + 1 : n / d; }

// The distinct columns in the key order of a row object, so that each member goes in at the end.
std::vector<std::pair<std::string, std::size_t>> SortedColumns(const std::vector<models::Column>& columns) {
  auto out = DistinctColumns(columns);
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

nlohmann::json RowObject(const std::vector<std::pair<std::string, std::size_t>>& sorted, models::Row&& row) {
  nlohmann::json obj = nlohmann::json::object();
  auto& members = obj.get_ref<nlohmann::json::object_t&>();
  for (const auto& [name, index] : sorted) {
    if (index >= row.size()) continue;
    auto value = CellJson(std::move(row[index]));
    if (!value.is_null()) members.emplace_hint(members.end(), name, std::move(value));
  }
  return obj;
}

nlohmann::json MapList(const std::vector<models::Column>& columns, std::vector<models::Row>&& rows) {
  if (rows.empty()) return nullptr;
  const auto sorted = SortedColumns(columns);
  nlohmann::json list = nlohmann::json::array();
  auto& items = list.get_ref<nlohmann::json::array_t&>();
  items.reserve(rows.size());
  for (auto& row : rows) items.push_back(RowObject(sorted, std::move(row)));
  return list;
}

nlohmann::json ColumnLists(const std::vector<models::Column>& columns, std::vector<models::Row>&& rows) {
  nlohmann::json lists = nlohmann::json::object();
  if (rows.empty()) return lists;
  for (const auto& [name, index] : DistinctColumns(columns)) {
    nlohmann::json values = nlohmann::json::array();
    values.get_ref<nlohmann::json::array_t&>().reserve(rows.size());
    for (auto& row : rows) values.push_back(index < row.size() ? CellJson(std::move(row[index])) : nullptr);
    lists[name] = std::move(values);
  }
  return lists;
}

void ValueLists(nlohmann::json& env, const std::vector<models::Column>& columns, std::vector<models::Row>&& rows) {
  nlohmann::json names = nlohmann::json::array();
  nlohmann::json list = nlohmann::json::array();
  if (!rows.empty()) {
    const auto distinct = DistinctColumns(columns);
    for (const auto& [name, index] : distinct) names.push_back(name);
    list.get_ref<nlohmann::json::array_t&>().reserve(rows.size());
    for (auto& row : rows) {
      nlohmann::json values = nlohmann::json::array();
      values.get_ref<nlohmann::json::array_t&>().reserve(distinct.size());
      for (const auto& [name, index] : distinct)
        values.push_back(index < row.size() ? CellJson(std::move(row[index])) : nullptr);
      list.push_back(std::move(values));
    }
  }
  env["columnsname"] = std::move(names);
  env["list"] = std::move(list);
}

}  // namespace

nlohmann::json CellJson(models::Cell&& cell) {
  struct Visit {
    nlohmann::json operator()(std::monostate) const { return nullptr; }
    nlohmann::json operator()(std::int64_t v) const { return v; }
    nlohmann::json operator()(std::uint64_t v) const { return v; }
    nlohmann::json operator()(double v) const { return v; }
    nlohmann::json operator()(std::string& v) const { return std::move(v); }
    nlohmann::json operator()(const models::LocalDateTime& t) const {
      if (IsZeroDate(t)) return nullptr;
      return json::FormatRfc3339(t);
    }
  };
  return std::visit(Visit{}, cell);
}

nlohmann::json Envelope(Shape shape, models::ResultSet&& page, std::int64_t count, PageWindow window) {
  const auto rows = static_cast<std::int64_t>(page.rows.size());
  const std::int64_t total = count != 0 ? count : rows;
  nlohmann::json env = nlohmann::json::object();
  switch (shape) {
    case Shape::Map:
      env["list"] = MapList(page.columns, std::move(page.rows));
      break;
    case Shape::List:
      env["lists"] = ColumnLists(page.columns, std::move(page.rows));
      break;
    case Shape::ListList:
      ValueLists(env, page.columns, std::move(page.rows));
      break;
  }
  env["total"] = total;
  env["code"] = 0;
  env["message"] = "ok";
  env["pageSize"] = window.size;
  if (window.size > 0) {
    env["pages"] = CeilDiv(total, window.size);
    env["pageNum"] = CeilDiv(window.start + 1, window.size);
  }
  return env;
}

nlohmann::json ExecEnvelope(const models::ExecResult& r) {
  return {{"result", nlohmann::json::object()}, {"LastInsertId", r.last_insert_id}, {"RowsAffected", r.rows_affected}};
}

}  // namespace restful
