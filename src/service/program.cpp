/*
 * Runs the service body on its own thread: the long-lived parts are built first, then the services
 * that point into them, then the router, and last the listeners, which block until a stop is
 * requested. The construction order in run() is also the lifetime rule, since the locals are
 * destroyed in reverse and the parts must outlast what borrows them. Start launches the thread,
 * while Stop writes its line and leaves the thread running.
 */
#include "service/program.hpp"

#include <chrono>
#include <memory>

#include "app/services.hpp"
#include "auth/token/token.hpp"
#include "clocks/clock.hpp"
#include "console/console.hpp"
#include "routers/router.hpp"
#include "service/listeners.hpp"
#include "service/running.hpp"
#include "service/serve.hpp"
#include "service/signals.hpp"

namespace service {
namespace {

// What the handlers are handed: the store, the settings and the parts of the running service.
app::Services HandlerServices(const setting::Loaded& settings, const std::shared_ptr<db::StatementStore>& statements,
                              const Running& running) {
  // post_commit is a plain pointer into `running`, so `running` must outlive these services and
  // their copies. The serial loop and the bill sync are read once, here, so `running` must already
  // have started them; serial is null when no port is configured.
  return {.statements = statements,
          .server = settings.server,
          .app = settings.app,
          .comm = settings.comm,
          .program_dir = settings.current_path,
          .clock = clocks::SystemClock(),
          .post_commit = &running.post_commit(),
          .workbook_saves = running.workbook_saves(),
          .serial = running.serial(),
          .bill_sync = running.bill_sync(),
          .thumbnails = running.thumbnails()};
}

}  // namespace

program::program(const setting::Loaded& settings, std::shared_ptr<db::StatementStore> statements)
    : settings_(settings), statements_(std::move(statements)) {}

e::Status program::Start() {
  // A second Start changes nothing. Assigning over a joinable jthread would request its stop and
  // wait for the old body to end.
  if (!body_.joinable()) body_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
  return std::nullopt;
}

e::Status program::Stop() {
  console::WriteStdout("程序被关闭");
  return std::nullopt;
}

void program::run(std::stop_token stop) {
  const setting::Server& server = settings_.server;
  const setting::App& app = settings_.app;
  if (auto warning = auth::token::EmptyJwtSecretWarning(auth::token::SigningOf(app))) console::WriteStderr(*warning);
  Running running({.server = server, .comm = settings_.comm, .root = settings_.current_path},
                  statements_->shared_engine(), clocks::SystemClock());
  const app::Services services = HandlerServices(settings_, statements_, running);
  auto built = routers::InitRouter(services);
  if (!built) {
    console::WriteStderr(built.error().message);
    // Does not return, so value() below is reached only with a built router.
    EndProcess(1);
  }
  auto router = std::make_shared<const http::Router>(std::move(built).value());
  const std::chrono::milliseconds request_timeout = services.engine().options().request_timeout;
  // Both listeners are described whatever the mode; ServeByMode picks which of them run, and in
  // mode 2 they share the one const router across two threads.
  ServeByMode(server.Https, PlainListener(server, app, request_timeout, router),
              TlsListener(server, app, request_timeout, router), EndWithFailure, std::move(stop));
}

}  // namespace service
