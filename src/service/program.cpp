#include "service/program.hpp"

#include <memory>

#include "app/services.hpp"
#include "auth/token/token.hpp"
#include "clock/clock.hpp"
#include "console/console.hpp"
#include "db/shared_engine.hpp"
#include "routers/router.hpp"
#include "service/listeners.hpp"
#include "service/running.hpp"
#include "service/serve.hpp"
#include "setting/setting.hpp"

namespace service {

e::Status program::Start() {
  if (!body_.joinable()) body_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
  return std::nullopt;
}

e::Status program::Stop() {
  logging::WriteStdout("程序被关闭");
  return std::nullopt;
}

void program::run(std::stop_token stop) {
  const auto& server = setting::ServerSetting;
  if (auto warning = util::EmptyJwtSecretWarning()) logging::WriteStderr(*warning);
  Running running({server, setting::CommSetting, setting::CurrentPath}, restful::Engine, util::SystemClock());
  const app::Services services{
      restful::Engine, server, setting::AppSetting, setting::CommSetting, setting::CurrentPath, util::SystemClock()};
  auto router = std::make_shared<const http::Router>(routers::InitRouter(services, running.serial(), running.erp()));
  ServeByMode(server.Https, PlainListener(server, router), TlsListener(server, router), EndWithFailure,
              std::move(stop));
}

}  // namespace service
