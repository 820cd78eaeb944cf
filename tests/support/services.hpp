#pragma once
// The services a test hands to the routes and handlers: the statement store it made over its
// engine, the test's settings records and program directory, a clock and, when given, a
// post-commit seam.
#include <memory>

#include "app/services.hpp"
#include "clocks/clock.hpp"
#include "db/post_commit.hpp"
#include "db/statement_store.hpp"
#include "setting/setup.hpp"

namespace testsvc {

// A store over the engine read with the [database] record; empty without an engine.
inline std::shared_ptr<db::StatementStore> Store(std::shared_ptr<db_driver::Engine> engine,
                                                 const setting::Database& database = {}) {
  if (!engine) return nullptr;
  return std::make_shared<db::StatementStore>(std::move(engine),
                                              db::StatementOptions{database.CacheApiSql, database.ShowGetSqllog});
}

// The records (and the seam) must outlive what the services are handed to.
inline app::Services Services(const setting::Loaded& settings,
                              const std::shared_ptr<db::StatementStore>& statements = nullptr,
                              const clocks::Clock& clock = clocks::SystemClock(),
                              const db::PostCommit* post_commit = nullptr) {
  return {statements ? statements->shared_engine() : nullptr,
          statements,
          settings.server,
          settings.app,
          settings.comm,
          settings.current_path,
          clock,
          post_commit};
}

}  // namespace testsvc
