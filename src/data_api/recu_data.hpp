#pragma once
// The recursive tree read: one statement that selects the children of one parent, run for the
// top level and again for every row that has children.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

#include "db_driver/engine.hpp"
#include "e/result.hpp"

namespace data_api {

// No row is descended below this depth.
inline constexpr std::size_t kMaxTreeDepth = 64;
// At most this many level reads per request; rows past it get "children": null.
inline constexpr std::size_t kMaxTreeReads = 100000;

// The parameters shared by every level of one read: name to value. In list mode one entry
// "params" holds the values by position, the parent's id last.
struct TreeParams {
  nlohmann::json values = nlohmann::json::object();
  bool list_mode = false;
};

// Reads one level and, below every row that has children, the levels under it into the row's
// "children" ([] for none, null when the child read failed). A row whose "haschildren" is 0 or
// less, whose id is missing or null, or whose id is already on the path from the top, is not
// descended and has no "children".
e::Result<nlohmann::json> GetRecuData_BySql(db_driver::Engine& engine, const std::string& sqlstr,
                                            const std::string& param_list, const std::string& idname,
                                            TreeParams& params);

}  // namespace data_api
