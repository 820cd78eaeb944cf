#pragma once
// The tree query: rows whose values are converted by their columns' database types.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "data_api/getvalue.hpp"
#include "db_driver/engine.hpp"
#include "db_driver/value.hpp"
#include "e/result.hpp"

namespace data_api {

// A converted value as JSON (date-times as RFC 3339 texts).
nlohmann::json ValueJson(Value&& v);

// Runs the statement on the engine (" limit offset,count" appended when count > 0;
// offset counts rows) and gives one object per row with every column, NULL as null. An empty
// array when no row is selected.
e::Result<nlohmann::json> QueryByMapMenu(db_driver::Engine& engine, const std::string& sql, std::int64_t offset,
                                         std::int64_t count, const db_driver::Args& args);

}  // namespace data_api
