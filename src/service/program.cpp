#include "service/program.hpp"

#include <chrono>
#include <memory>

#include "app/services.hpp"
#include "auth/token/token.hpp"
#include "clocks/clock.hpp"
#include "console/console.hpp"
#include "db/shared_engine.hpp"
#include "routers/router.hpp"
#include "service/listeners.hpp"
#include "service/running.hpp"
#include "service/serve.hpp"

namespace service {

e::Status program::Start() {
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
  Running running({server, settings_.comm, settings_.current_path}, db::Engine, clocks::SystemClock());
  const app::Services services{db::Engine,
                               server,
                               app,
                               settings_.comm,
                               settings_.current_path,
                               clocks::SystemClock(),
                               &running.post_commit(),
                               running.workbook_saves()};
  auto router = std::make_shared<const http::Router>(routers::InitRouter(services, running.serial(), running.erp()));
  const std::chrono::milliseconds request_timeout =
      db::Engine ? db::Engine->options().request_timeout : std::chrono::milliseconds(0);
  ServeByMode(server.Https, PlainListener(server, app, request_timeout, router),
              TlsListener(server, app, request_timeout, router), EndWithFailure, std::move(stop));
}

}  // namespace service
