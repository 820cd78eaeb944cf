#include "restful/page.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "json/time.hpp"
#include "restful/value_text.hpp"

namespace restful {
namespace {

using Columns = std::vector<std::pair<std::string, std::size_t>>;

// The distinct column names in order of first appearance, each with the index of its last
// column (a later column of the same name wins, as in a row object).
Columns DistinctColumns(const std::vector<models::Column>& columns) {
  Columns out;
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

// Hands the JSON value of a cell to put: numbers as numbers, texts as texts (moved), date-times
// as RFC 3339 texts, NULL and the zero date as null.
template <class Put>
void PutCell(models::Cell&& cell, const json::LocalTimes& times, Put&& put) {
  struct Visit {
    const json::LocalTimes& times;
    Put& put;
    void operator()(std::monostate) const { put(nullptr); }
    void operator()(std::int64_t v) const { put(v); }
    void operator()(std::uint64_t v) const { put(v); }
    void operator()(double v) const { put(v); }
    void operator()(std::string& v) const { put(std::move(v)); }
    void operator()(const models::LocalDateTime& t) const {
      if (IsZeroDate(t))
        put(nullptr);
      else
        put(times.Format(t));
    }
  };
  std::visit(Visit{times, put}, cell);
}

// Appends the cell's value to a list, made in place.
void AppendCell(nlohmann::json::array_t& values, models::Cell&& cell, const json::LocalTimes& times) {
  PutCell(std::move(cell), times, [&](auto&& v) { values.emplace_back(std::forward<decltype(v)>(v)); });
}

nlohmann::json ToJson(models::Cell&& cell, const json::LocalTimes& times) {
  nlohmann::json out;
  PutCell(std::move(cell), times, [&](auto&& v) { out = std::forward<decltype(v)>(v); });
  return out;
}

bool IsJsonNull(const models::Cell& cell) {
  if (models::is_null(cell)) return true;
  const auto* t = std::get_if<models::LocalDateTime>(&cell);
  return t != nullptr && IsZeroDate(*t);
}

// The row objects of a page. Rows that leave out the same columns (NULL) share a model: an
// object with their keys and null values, copied for each row and filled in key order, so that
// no key is compared or placed again.
class RowObjects {
 public:
  explicit RowObjects(const std::vector<models::Column>& columns) : sorted_(DistinctColumns(columns)) {
    std::sort(sorted_.begin(), sorted_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }

  nlohmann::json Make(models::Row&& row) {
    if (sorted_.size() > kMaskBits) return Build(std::move(row));
    std::uint64_t present = 0;
    for (std::size_t k = 0; k < sorted_.size(); ++k) {
      const std::size_t index = sorted_[k].second;
      if (index < row.size() && !IsJsonNull(row[index])) present |= std::uint64_t{1} << k;
    }
    const nlohmann::json* model = Model(present);
    if (model == nullptr) return Build(std::move(row));
    nlohmann::json obj = *model;
    auto member = obj.get_ref<nlohmann::json::object_t&>().begin();
    for (std::size_t k = 0; k < sorted_.size(); ++k) {
      if ((present >> k & 1) == 0) continue;
      PutCell(std::move(row[sorted_[k].second]), times_,
              [&](auto&& v) { member->second = std::forward<decltype(v)>(v); });
      ++member;
    }
    return obj;
  }

 private:
  static constexpr std::size_t kMaskBits = 64;
  static constexpr std::size_t kMaxModels = 8;

  // The model for that set of columns, made on first sight; none once kMaxModels are made.
  const nlohmann::json* Model(std::uint64_t present) {
    for (const auto& [mask, model] : models_)
      if (mask == present) return &model;
    if (models_.size() == kMaxModels) return nullptr;
    nlohmann::json model = nlohmann::json::object();
    auto& members = model.get_ref<nlohmann::json::object_t&>();
    for (std::size_t k = 0; k < sorted_.size(); ++k)
      if (present >> k & 1) members.emplace_hint(members.end(), sorted_[k].first, nullptr);
    models_.emplace_back(present, std::move(model));
    return &models_.back().second;
  }

  // A row object built member by member, in key order so that each member goes in at the end.
  nlohmann::json Build(models::Row&& row) {
    nlohmann::json obj = nlohmann::json::object();
    auto& members = obj.get_ref<nlohmann::json::object_t&>();
    for (const auto& [name, index] : sorted_) {
      if (index >= row.size()) continue;
      auto value = ToJson(std::move(row[index]), times_);
      if (!value.is_null()) members.emplace_hint(members.end(), name, std::move(value));
    }
    return obj;
  }

  Columns sorted_;
  std::vector<std::pair<std::uint64_t, nlohmann::json>> models_;
  json::LocalTimes times_;
};

nlohmann::json MapList(const std::vector<models::Column>& columns, std::vector<models::Row>&& rows) {
  if (rows.empty()) return nullptr;
  RowObjects objects(columns);
  nlohmann::json list = nlohmann::json::array();
  auto& items = list.get_ref<nlohmann::json::array_t&>();
  items.reserve(rows.size());
  for (auto& row : rows) items.push_back(objects.Make(std::move(row)));
  return list;
}

nlohmann::json ColumnLists(const std::vector<models::Column>& columns, std::vector<models::Row>&& rows) {
  nlohmann::json lists = nlohmann::json::object();
  if (rows.empty()) return lists;
  const auto distinct = DistinctColumns(columns);
  std::vector<nlohmann::json::array_t> values(distinct.size());
  for (auto& v : values) v.reserve(rows.size());
  const json::LocalTimes times;
  for (auto& row : rows) {
    for (std::size_t k = 0; k < distinct.size(); ++k) {
      const std::size_t index = distinct[k].second;
      if (index < row.size())
        AppendCell(values[k], std::move(row[index]), times);
      else
        values[k].emplace_back(nullptr);
    }
  }
  auto& members = lists.get_ref<nlohmann::json::object_t&>();
  for (std::size_t k = 0; k < distinct.size(); ++k) members.emplace(distinct[k].first, std::move(values[k]));
  return lists;
}

void ValueLists(nlohmann::json& env, const std::vector<models::Column>& columns, std::vector<models::Row>&& rows) {
  nlohmann::json names = nlohmann::json::array();
  nlohmann::json list = nlohmann::json::array();
  if (!rows.empty()) {
    const auto distinct = DistinctColumns(columns);
    for (const auto& [name, index] : distinct) names.push_back(name);
    auto& items = list.get_ref<nlohmann::json::array_t&>();
    items.reserve(rows.size());
    const json::LocalTimes times;
    for (auto& row : rows) {
      nlohmann::json::array_t values;
      values.reserve(distinct.size());
      for (const auto& [name, index] : distinct) {
        if (index < row.size())
          AppendCell(values, std::move(row[index]), times);
        else
          values.emplace_back(nullptr);
      }
      items.emplace_back(std::move(values));
    }
  }
  env["columnsname"] = std::move(names);
  env["list"] = std::move(list);
}

}  // namespace

nlohmann::json CellJson(models::Cell&& cell) { return ToJson(std::move(cell), json::LocalTimes()); }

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
