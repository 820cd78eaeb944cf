#pragma once
// Opening the one database engine of the process.
#include <memory>
#include <string>

#include "db/shared_engine.hpp"
#include "e/result.hpp"
#include "models/engine.hpp"

namespace restful {

// Creates the engine for the driver "mysql" with the connection options, without connecting yet.
// Then creates the statement cache Apisql_cache and preloads it (SetCacheSql).
// A second call changes nothing. On an error neither the engine nor the cache exists.
e::Status SQLInit(const std::string& driverName, models::EngineOptions options, int maxOpenConns, int maxIdleConns,
                  bool showlog);

}  // namespace restful
