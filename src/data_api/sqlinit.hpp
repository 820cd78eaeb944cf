#pragma once
// Opening the one database engine of the process.
#include <memory>
#include <string>

#include "db/shared_engine.hpp"
#include "db_driver/engine.hpp"
#include "e/result.hpp"

namespace data_api {

// Creates the engine for the driver "mysql" with the connection options, without connecting yet.
// Then creates the statement cache Apisql_cache and preloads it (SetCacheSql).
// A second call changes nothing. On an error neither the engine nor the cache exists.
e::Status SQLInit(const std::string& driverName, db_driver::EngineOptions options, int maxOpenConns, int maxIdleConns,
                  bool showlog);

}  // namespace data_api
