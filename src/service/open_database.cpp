/*
 * Opens the database at start-up and returns the statement store that owns access to it. Options
 * are derived from the settings, completed by SQLInit and turned into an engine, which moves into
 * the store. A failure on the way is logged and ends the process.
 */
#include "service/open_database.hpp"

#include "console/console.hpp"
#include "db_driver/setup.hpp"
#include "service/signals.hpp"
#include "setting/setting.hpp"

namespace service {
namespace {

constexpr int kMaxOpen = 1000;
constexpr int kMaxIdle = 10;

e::Result<std::shared_ptr<db_driver::Engine>> Open(const setting::Database& database) {
  auto options = db_driver::DatabaseOptions(database);
  if (!options) return options.error();
  return SQLInit("mysql", std::move(*options), kMaxOpen, kMaxIdle, database.ShowSqllog);
}

}  // namespace

e::Result<std::shared_ptr<db_driver::Engine>> SQLInit(const std::string& driverName, db_driver::EngineOptions options,
                                                      int maxOpenConns, int maxIdleConns, bool showlog) {
  if (driverName != "mysql") return e::Error{"sql: unknown driver \"" + driverName + "\""};
  // These four fields replace whatever the caller's options held.
  options.show_sql = showlog;
  options.max_idle = maxIdleConns;
  options.max_open = maxOpenConns;
  options.idle_grace = std::chrono::seconds(1);
  return db_driver::Engine::Create(options);
}

std::shared_ptr<db::StatementStore> OpenDatabase(const setting::Database& database) {
  auto engine = Open(database);
  if (!engine) {
    console::StdLog(engine.error().message);
    // Must not return: the code below dereferences the engine, which does not exist here.
    EndProcess(1);
  }
  auto statements = std::make_shared<db::StatementStore>(
      std::move(*engine),
      db::StatementOptions{.cache_apisql = database.CacheApiSql, .show_getsql_log = database.ShowGetSqllog});
  // Called before the store is handed out, so callers receive it after this step.
  statements->SetCacheSql();
  return statements;
}

}  // namespace service
