#pragma once
// Opening the one database engine of the process.
#include <memory>
#include <string>

#include "e/result.hpp"
#include "models/engine.hpp"

namespace restful {

// The engine every subsystem runs its SQL through; empty until SQLInit succeeded.
extern std::shared_ptr<models::Engine> Engine;

// Creates the engine for the driver "mysql" with the connection options, without connecting yet.
// Then creates the statement cache Apisql_cache and preloads it (SetCacheSql).
// A second call changes nothing. On an error neither the engine nor the cache exists.
e::Status SQLInit(const std::string& driverName, models::EngineOptions options, int maxOpenConns, int maxIdleConns,
                  bool showlog);

}  // namespace restful
