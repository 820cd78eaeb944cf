/*
 * Opens the process-wide engine db::Engine and sets up the statement cache beside it, under one
 * lock.
 */
#include "data_api/sqlinit.hpp"

#include <mutex>

#include "data_api/apisql_cache.hpp"
#include "data_api/getsql.hpp"

namespace data_api {

e::Status SQLInit(const std::string& driverName, db_driver::EngineOptions options, int maxOpenConns, int maxIdleConns,
                  bool showlog) {
  static std::mutex mu;
  std::lock_guard lock(mu);
  // Tested under the lock, so of two concurrent callers the later one finds the engine and returns
  // success with its own arguments ignored.
  if (db::Engine) return std::nullopt;
  if (driverName != "mysql") return e::Error{"sql: unknown driver \"" + driverName + "\""};
  options.show_sql = showlog;
  options.max_idle = maxIdleConns;
  options.max_open = maxOpenConns;
  options.idle_grace = std::chrono::seconds(1);
  auto engine = db_driver::Engine::Create(options);
  if (!engine) return engine.error();
  db::Engine = std::move(*engine);
  if (!Apisql_cache) {
    Apisql_cache = std::make_shared<ApisqlCache>(std::chrono::minutes(10), std::chrono::seconds(10));
    SetCacheSql();
  }
  return std::nullopt;
}

}  // namespace data_api
