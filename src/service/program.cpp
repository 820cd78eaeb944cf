#include "service/program.hpp"

#include <exception>
#include <memory>
#include <thread>

#include "app/services.hpp"
#include "auth/token/token.hpp"
#include "chat/cron_wxwork.hpp"
#include "clock/clock.hpp"
#include "console/console.hpp"
#include "db/shared_engine.hpp"
#include "discovery/responder.hpp"
#include "erp/eas_client.hpp"
#include "erp/sync_triggers.hpp"
#include "indicator/mail/cron_mail.hpp"
#include "logging/log.hpp"
#include "reports/inventory/cron_server.hpp"
#include "routers/router.hpp"
#include "service/listeners.hpp"
#include "service/serve.hpp"
#include "setting/setting.hpp"
#include "text/ascii.hpp"

namespace service {

e::Status program::Start() {
  std::thread([this] { run(); }).detach();
  return std::nullopt;
}

e::Status program::Stop() {
  logging::WriteStdout("程序被关闭");
  return std::nullopt;
}

namespace {

// The WeChat Work messaging, when WXworkStart is exactly "1": kept for the life of the process.
void StartWXwork(const setting::Server& server) {
  if (server.WXworkStart != "1" || !restful::Engine) return;
  static std::unique_ptr<wxwork::CronWXwork> cron;
  try {
    cron = std::make_unique<wxwork::CronWXwork>(server, restful::Engine, util::SystemClock(),
                                                wxwork::NewClient(server, util::SystemClock()));
    cron->Start();
  } catch (const std::exception& fault) {
    logging::WriteStdout(std::string("CronTest pnic err") + fault.what() + " ");
    logging::Error("panic recover err ", fault.what());
  }
}

void StartDiscovery(const setting::Server& server) {
  std::string name(text::TrimSpace(server.Mdns_servicename));
  if (name.empty()) return;
  std::thread([name, port = server.Mdns_serviceport] { mdns::Mdns(name, port); }).detach();
}

}  // namespace

void program::run() {
  const auto& server = setting::ServerSetting;
  if (auto warning = util::EmptyJwtSecretWarning()) logging::WriteStderr(*warning);
  if (server.MailStart == "1" && !mail_timer_)
    mail_timer_ = mail::StartCronMail(server, restful::Engine, util::SystemClock(), setting::CurrentPath);
  StartWXwork(server);
  if (!inventory_timer_)
    inventory_timer_ = std::make_shared<inventory::CronServer>(restful::Engine, util::SystemClock());
  erp::InitWebS(server.EasName, server.EasPassword, server.EasUrl);
  erp::RegisterSyncTriggers();
  if (!setting::CommSetting.PortName.empty()) serial_ = std::make_shared<comm::SerialLoop>(setting::CommSetting);
  const app::Services services{
      restful::Engine, server, setting::AppSetting, setting::CommSetting, setting::CurrentPath, util::SystemClock()};
  auto router = std::make_shared<const http::Router>(routers::InitRouter(services, serial_));
  if (serial_) serial_->Start();
  StartDiscovery(server);
  ServeByMode(server.Https, PlainListener(server, router), TlsListener(server, router));
}

}  // namespace service
