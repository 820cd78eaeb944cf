/*
 * Starts the background parts one after another in the constructor and takes them down in reverse
 * in Stop, which the destructor calls as well. A null pointer marks a part that is switched off or
 * already stopped. Failures are treated differently: a fault in the chat set-up is reported and
 * the service goes on without it, while a discovery responder that cannot open ends the process.
 */
#include "service/running.hpp"

#include <exception>
#include <string>

#include "chat/cron_wxwork.hpp"
#include "console/console.hpp"
#include "discovery/responder.hpp"
#include "erp/bill_sync.hpp"
#include "erp/eas_client.hpp"
#include "erp/sync_triggers.hpp"
#include "indicator/mail/cron_mail.hpp"
#include "logging/log.hpp"
#include "reports/inventory/cron_server.hpp"
#include "service/signals.hpp"
#include "store/thumbnail_budget.hpp"
#include "text/ascii.hpp"

namespace service {
namespace {

std::unique_ptr<chat::CronWXwork> StartChat(const setting::Server& server, std::shared_ptr<db_driver::Engine> engine,
                                            const clocks::Clock& clock) {
  if (server.WXworkStart != "1" || !engine) return nullptr;
  try {
    auto chat = std::make_unique<chat::CronWXwork>(server, std::move(engine), clock, chat::NewClient(server, clock));
    // If this throws, unwinding destroys the chat object before the handler below runs, so no
    // half-started timer stays behind.
    chat->Start();
    return chat;
  } catch (const std::exception& fault) {
    console::WriteStdout(std::string("CronTest pnic err") + fault.what() + " ");
    logging::Error("panic recover err ", fault.what());
    return nullptr;
  }
}

std::unique_ptr<discovery::ResponderThread> StartDiscovery(const setting::Server& server) {
  // The trimmed name is both tested and announced: " press " is opened as "press", and a name of
  // blanks alone switches discovery off.
  std::string name(text::TrimSpace(server.Mdns_servicename));
  if (name.empty()) return nullptr;
  auto responder = discovery::Responder::Open(name, server.Mdns_serviceport, discovery::HostNet());
  if (!responder) {
    console::WriteStdout(responder.error().message);
    EndProcess(1);
  }
  return std::make_unique<discovery::ResponderThread>(std::move(*responder));
}

}  // namespace

Running::Running(Settings settings, std::shared_ptr<db_driver::Engine> engine, const clocks::Clock& clock)
    : settings_(std::move(settings)),
      after_commit_(db::kAfterCommitThreads, db::kAfterCommitQueue),
      post_commit_(after_commit_),
      workbook_saves_(std::make_shared<file::NameLocks>()),
      thumbnails_(store::MakeThumbnailBudget(settings_.server)) {
  // Read the member, not the parameter: the parameter was moved from in the initializer list, and
  // references handed to the parts must stay valid as long as this object.
  const setting::Server& server = settings_.server;
  if (server.MailStart == "1")
    mail_timer_ = indicator::mail::StartCronMail(server, engine, clock, settings_.root, *workbook_saves_);
  chat_ = StartChat(server, engine, clock);
  inventory_timer_ = std::make_unique<reports::inventory::CronServer>(engine, clock);
  erp_ = erp::NewClient(server, clock);
  // The triggers and the bill syncer get the same engine and the same ERP client, so both work
  // through one client session.
  const erp::SyncDeps sync_deps{.engine = engine, .erp = erp_, .eas_url_tem = server.EasUrlTem};
  sync_triggers_ = std::make_unique<erp::SyncTriggers>(post_commit_, sync_deps);
  bill_sync_ = std::make_shared<erp::BillSyncer>(sync_deps);
  if (!settings_.comm.PortName.empty()) {
    serial_ = std::make_shared<positioning::SerialLoop>(settings_.comm);
    serial_->Start();
  }
  discovery_ = StartDiscovery(server);
}

Running::~Running() { Stop(); }

// Resetting an empty pointer does nothing, which makes a repeated call, or the destructor after an
// explicit Stop, harmless. The settings, the pool and the post-commit seam are left to member
// destruction, after all the parts here are gone.
void Running::Stop() {
  discovery_.reset();
  // The handlers may hold this pointer too, so dropping our share alone would not end the loop; it
  // is stopped explicitly first.
  if (serial_) serial_->Stop();
  serial_.reset();
  bill_sync_.reset();
  sync_triggers_.reset();
  // Its two users above go first. This gives up only our share; the client lives until the last
  // sync holding it ends.
  erp_.reset();
  inventory_timer_.reset();
  chat_.reset();
  mail_timer_.reset();
}

// Gives none after Stop too, because Stop clears the pointer.
std::optional<std::uint16_t> Running::discovery_port() const {
  if (!discovery_) return std::nullopt;
  return discovery_->port();
}

}  // namespace service
