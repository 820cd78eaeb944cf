#pragma once
// The services a test hands to the routes and handlers: its engine and the statement store over
// it, the process's settings records and program directory, and a clock.
#include <memory>

#include "app/services.hpp"
#include "clocks/clock.hpp"
#include "db/statement_store.hpp"
#include "setting/setting.hpp"

namespace testsvc {

// A store over the engine read with the process's [database] settings as they are now; empty
// without an engine.
inline std::shared_ptr<db::StatementStore> Store(std::shared_ptr<db_driver::Engine> engine) {
  if (!engine) return nullptr;
  const auto& database = setting::DatabaseSetting;
  return std::make_shared<db::StatementStore>(std::move(engine),
                                              db::StatementOptions{database.CacheApiSql, database.ShowGetSqllog});
}

inline app::Services Services(const std::shared_ptr<db::StatementStore>& statements = nullptr,
                              const clocks::Clock& clock = clocks::SystemClock()) {
  return {statements ? statements->shared_engine() : nullptr,
          statements,
          setting::ServerSetting,
          setting::AppSetting,
          setting::CommSetting,
          setting::CurrentPath,
          clock};
}

}  // namespace testsvc
