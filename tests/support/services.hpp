#pragma once
// The services a test hands to the routes and handlers: the statement store it made over its
// engine, the test's settings records and program directory, a clock, when given, a post-commit
// seam, and a thumbnail budget sized by the [server] record; no serial exchange and no bill sync
// (a test that reaches them sets its own).
#include <memory>

#include "app/services.hpp"
#include "clocks/clock.hpp"
#include "db/post_commit.hpp"
#include "db/statement_store.hpp"
#include "setting/setup.hpp"
#include "store/thumbnail_budget.hpp"

namespace testsvc {

// A store over the engine read with the [database] record; empty without an engine.
inline std::shared_ptr<db::StatementStore> Store(std::shared_ptr<db_driver::Engine> engine,
                                                 const setting::Database& database = {}) {
  if (!engine) return nullptr;
  return std::make_shared<db::StatementStore>(
      std::move(engine),
      db::StatementOptions{.cache_apisql = database.CacheApiSql, .show_getsql_log = database.ShowGetSqllog});
}

// The records (and the seam) must outlive what the services are handed to.
inline app::Services Services(const setting::Loaded& settings,
                              const std::shared_ptr<db::StatementStore>& statements = nullptr,
                              const clocks::Clock& clock = clocks::SystemClock(),
                              const db::PostCommit* post_commit = nullptr) {
  return {.statements = statements,
          .server = settings.server,
          .app = settings.app,
          .comm = settings.comm,
          .program_dir = settings.current_path,
          .clock = clock,
          .post_commit = post_commit,
          .thumbnails = store::MakeThumbnailBudget(settings.server)};
}

}  // namespace testsvc
