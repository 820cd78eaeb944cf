#pragma once
// What the routes and handlers are handed: the database engine and the statement store over it,
// the settings records, the program directory, the clock, the post-commit seam and the workbooks'
// name locks. Made once by the service and bound into each handler that needs it.
#include <memory>
#include <string>

#include "clocks/clock.hpp"
#include "db/post_commit.hpp"
#include "db/statement_store.hpp"
#include "db_driver/engine.hpp"
#include "file/name_locks.hpp"
#include "http/context.hpp"
#include "setting/setting.hpp"

namespace app {

struct Services {
  std::shared_ptr<db_driver::Engine> engine;       // empty when the database could not be opened
  std::shared_ptr<db::StatementStore> statements;  // over the same engine; empty with it
  const setting::Server& server;
  const setting::App& app;
  const setting::SerialOptions& comm;
  std::string program_dir;  // the directory of the executable, ending in "/"
  const clocks::Clock& clock;
  const db::PostCommit* post_commit = nullptr;  // where committed writes hand work on; none: nothing follows
  // The locks of the workbook names that builds save under, shared by every copy.
  std::shared_ptr<file::NameLocks> workbook_saves = std::make_shared<file::NameLocks>();
};

// A handler that reads what it needs from the services.
using ServicesHandler = void (*)(http::Context&, const Services&);

// The handler with a copy of the services bound; the settings records, the clock and the
// post-commit seam are referred to, so they must outlive the router.
http::Handler Bind(const Services& services, ServicesHandler handler);

}  // namespace app
