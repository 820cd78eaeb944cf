#pragma once
// Start-up: the database engine and the statement store over it, from the [database] settings.
#include <memory>
#include <string>

#include "db/statement_store.hpp"
#include "db_driver/engine.hpp"
#include "e/result.hpp"
#include "setting/setting.hpp"

namespace service {

// The engine for the driver "mysql" with the connection options, without connecting yet.
e::Result<std::shared_ptr<db_driver::Engine>> SQLInit(const std::string& driverName, db_driver::EngineOptions options,
                                                      int maxOpenConns, int maxIdleConns, bool showlog);

// Creates the engine (without connecting) and the statement store over it, with the cache
// preloaded; ends the process with status 1 when the engine cannot be created, after writing
// the error on standard error behind the local date and time.
std::shared_ptr<db::StatementStore> OpenDatabase(const setting::Database& database);

}  // namespace service
