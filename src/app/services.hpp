#pragma once
// What the routes and handlers are handed: the statement store and the engine under it, the
// settings records, the program directory, the clock, the post-commit seam, the workbooks' name
// locks, and the parts of the running service that some handlers use (the serial exchange, the
// ERP bill sync, the thumbnails' memory). Made once by the service body and bound into each
// handler.
#include <memory>
#include <string>

#include "app/bill_sync.hpp"
#include "app/decode_budget.hpp"
#include "app/serial_exchange.hpp"
#include "clocks/clock.hpp"
#include "db/post_commit.hpp"
#include "db/statement_store.hpp"
#include "db_driver/engine.hpp"
#include "file/name_locks.hpp"
#include "http/context.hpp"
#include "setting/setting.hpp"

namespace app {

struct Services {
  // The named statements and the engine they run on. The service always has it (it ends at
  // start-up when the database cannot be opened); a test whose requests reach no statement may
  // leave it empty.
  std::shared_ptr<db::StatementStore> statements;
  const setting::Server& server;
  const setting::App& app;
  const setting::SerialOptions& comm;
  std::string program_dir;  // the directory of the executable, ending in "/"
  const clocks::Clock& clock;
  const db::PostCommit* post_commit = nullptr;  // where committed writes hand work on; none: nothing follows
  // The locks of the workbook names that builds save under, shared by every copy.
  std::shared_ptr<file::NameLocks> workbook_saves = std::make_shared<file::NameLocks>();
  // The parts of the running service (service::Running's). The beacon reader's port: none when no
  // port is configured (the serial routes are left out). The ERP bill sync that EasSync runs, and
  // the memory of the thumbnails being decoded (one budget for the picture uploads of every
  // group): the service always has them; a test whose requests reach neither may leave them out.
  std::shared_ptr<SerialExchange> serial = nullptr;
  std::shared_ptr<BillSync> bill_sync = nullptr;
  std::shared_ptr<DecodeBudget> thumbnails = nullptr;

  // The engine the statements run on: the store's.
  db_driver::Engine& engine() const { return statements->engine(); }
};

// A handler that reads what it needs from the services.
using ServicesHandler = void (*)(http::Context&, const Services&);

// The handler with a copy of the services bound; the settings records, the clock and the
// post-commit seam are referred to, so they must outlive the router.
http::Handler Bind(const Services& services, ServicesHandler handler);

}  // namespace app
