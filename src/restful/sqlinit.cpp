/*
 * Opens the MySQL engine and then, if there is none yet, the statement cache that goes with it.
 * Settings come from three places: the parsed data source, the arguments, and the time-outs in
 * DatabaseSetting. An empty status means success.
 */
#include "restful/sqlinit.hpp"

#include <mutex>

#include "restful/apisql_cache.hpp"
#include "restful/getsql.hpp"
#include "setting/setting.hpp"

namespace restful {

std::shared_ptr<models::Engine> Engine;

e::Status SQLInit(const std::string& driverName, const std::string& dataSourceName, int maxOpenConns, int maxIdleConns,
                  bool showlog) {
  static std::mutex mu;
  std::lock_guard lock(mu);
  // Checked under the lock, so two threads starting at once cannot both create an engine. A failed
  // call leaves Engine empty, so a later call tries again.
  if (Engine) return std::nullopt;
  if (driverName != "mysql") return e::Error{"sql: unknown driver \"" + driverName + "\""};
  auto options = models::ParseDataSource(dataSourceName);
  if (!options) return options.error();
  options->show_sql = showlog;
  options->max_idle = maxIdleConns;
  options->max_open = maxOpenConns;
  options->idle_grace = std::chrono::seconds(1);
  const auto& database = setting::DatabaseSetting;
  options->connect_timeout = database.ConnectTimeout;
  options->read_timeout = database.ReadTimeout;
  options->write_timeout = database.WriteTimeout;
  auto engine = models::Engine::Create(*options);
  if (!engine) return engine.error();
  Engine = std::move(*engine);
  if (!Apisql_cache) {
    Apisql_cache = std::make_shared<ApisqlCache>(std::chrono::minutes(10), std::chrono::seconds(10));
    SetCacheSql();
  }
  return std::nullopt;
}

}  // namespace restful
