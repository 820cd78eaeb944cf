/*
 * Builds a tree by running one statement again for each parent. ReadLevel reads the rows of one
 * level and hands them to DescendRow, which puts the row's id into the shared parameters and calls
 * ReadLevel for the children. The Descent carries those parameters, the path of ids and the read
 * count through the whole recursion, so the levels must be read one after another.
 */
#include "data_api/recu_data.hpp"

#include <algorithm>
#include <vector>

#include "data_api/binding.hpp"
#include "data_api/menu.hpp"

namespace data_api {
namespace {

db_driver::Arg ArgOf(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  // Tested before the signed case, because is_number_integer is also true for unsigned numbers and
  // a value above the int64 range would not fit there.
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float()) return v.get<double>();
  if (v.is_boolean()) return std::int64_t{v.get<bool>() ? 1 : 0};
  // Null, objects and arrays are bound as NULL.
  return std::monostate{};
}

// Holds references to the caller's engine, texts and parameters, which must outlive the read.
struct Descent {
  db_driver::Engine& engine;
  const std::string& sqlstr;
  std::vector<std::string> names;
  const std::string& idname;
  TreeParams& params;
  std::vector<std::string> path;  // ids from the top to the level being read
  std::size_t reads = 0;
};

db_driver::Args ArgsOf(const Descent& d) {
  db_driver::Args args;
  if (d.params.list_mode) {
    for (const auto& v : d.params.values["params"]) args.push_back(ArgOf(v));
    return args;
  }
  for (const auto& name : d.names) {
    // A name without a value is bound as NULL, which keeps the later arguments in their positions.
    auto it = d.params.values.find(name);
    args.push_back(it == d.params.values.end() ? db_driver::Arg{} : ArgOf(*it));
  }
  return args;
}

bool IsLeaf(const nlohmann::json& row) {
  auto it = row.find("haschildren");
  // A row without a numeric "haschildren" does not count as a leaf, so its children are looked
  // for.
  return it != row.end() && it->is_number() && it->get<double>() <= 0;
}

// Whether a parent's id can be bound at all: list mode needs an element to replace, parameter-map
// mode a parameter named by idname.
bool CanDescend(const Descent& d) {
  if (d.params.list_mode) return !d.params.values["params"].empty();
  return std::find(d.names.begin(), d.names.end(), d.idname) != d.names.end();
}

void SetParent(Descent& d, const nlohmann::json& id) {
  if (d.params.list_mode)
    d.params.values["params"].back() = id;
  else
    d.params.values[d.idname] = id;
}

e::Result<nlohmann::json> ReadLevel(Descent& d);

void DescendRow(Descent& d, nlohmann::json& row) {
  if (IsLeaf(row)) return;
  auto id = row.find(d.idname);
  if (id == row.end() || id->is_null()) return;
  // The dump keeps the JSON type: the number 7 and the text "7" give different keys. An id already
  // on the path would otherwise lead the read round in a circle.
  std::string key = id->dump();
  if (std::find(d.path.begin(), d.path.end(), key) != d.path.end()) return;
  if (d.path.size() >= kMaxTreeDepth) return;
  if (d.reads >= kMaxTreeReads) {
    row["children"] = nullptr;
    return;
  }
  // The slot is overwritten and not restored. That works because each level builds its arguments
  // before it descends, and each sibling sets its own id before its read.
  SetParent(d, *id);
  d.path.push_back(std::move(key));
  auto children = ReadLevel(d);
  // Popped whether or not the read succeeded, so the next sibling sees only its own ancestors.
  d.path.pop_back();
  row["children"] = children ? std::move(children).value() : nlohmann::json(nullptr);
}

e::Result<nlohmann::json> ReadLevel(Descent& d) {
  ++d.reads;
  auto rows = QueryByMapMenu(d.engine, d.sqlstr, 0, 0, ArgsOf(d));
  if (!rows) return rows.error();
  // Without a place for the parent's id each child read would repeat the same query, so the rows
  // are returned as they are.
  if (CanDescend(d))
    for (auto& row : *rows)
      if (row.is_object()) DescendRow(d, row);
  return rows;
}

}  // namespace

e::Result<nlohmann::json> GetRecuData_BySql(db_driver::Engine& engine, const std::string& sqlstr,
                                            const std::string& param_list, const std::string& idname,
                                            TreeParams& params) {
  Descent d{engine, sqlstr, SplitParamNames(param_list), idname, params, {}, 0};
  // CanDescend and SetParent work on an array; an empty one binds nothing and stops the descent at
  // the top level.
  if (params.list_mode && !params.values["params"].is_array()) params.values["params"] = nlohmann::json::array();
  return ReadLevel(d);
}

}  // namespace data_api
