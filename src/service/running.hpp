#pragma once
// The long-lived parts of the running service and their one owner: the pool of after-commit
// tasks and the post-commit seam on it, the workbooks' name locks, the thumbnails' memory, the
// mail-report timer, the WeChat Work messaging (its timer and its sender), the inventory timer,
// the ERP client with its session keeper and the bill sync over it, the serial loop and the
// discovery responder. Built in the service body from the settings, the engine and a clock;
// started in that order, stopped in the reverse order.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/bill_sync.hpp"
#include "app/decode_budget.hpp"
#include "clocks/clock.hpp"
#include "db/post_commit.hpp"
#include "db/task_pool.hpp"
#include "db_driver/engine.hpp"
#include "file/name_locks.hpp"
#include "positioning/serial_loop.hpp"
#include "setting/setting.hpp"

namespace erp {
class EasClient;
class SyncTriggers;
}  // namespace erp
namespace reports::inventory {
class CronServer;
}
namespace indicator::mail {
class CronMail;
}
namespace discovery {
class ResponderThread;
}
namespace chat {
class CronWXwork;
}

namespace service {

class Running {
 public:
  // What the parts are built from.
  struct Settings {
    setting::Server server;
    setting::SerialOptions comm;
    std::filesystem::path root;  // the program directory
  };

  // Starts, in this order: the mail-report timer when [server] MailStart is exactly "1"; the
  // WeChat Work messaging when WXworkStart is exactly "1" and there is an engine (a fault while
  // setting it up is written to the console and logged, and leaves it out); the inventory timer;
  // the ERP client with its session keeper, which the bill-sync triggers registered here and the
  // bill sync of the EasSync route are given; the serial loop when [comm] PortName is set;
  // the discovery responder when Mdns_servicename is not blank. A responder that cannot start
  // ends the process (status 1) with its message on standard output. The clock must outlive
  // this object.
  Running(Settings settings, std::shared_ptr<db_driver::Engine> engine, const clocks::Clock& clock);
  // Stop.
  ~Running();
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  // Stops the parts in the reverse order of their start, each one waited for (not from two
  // threads at once); later calls do nothing. Bill syncs already queued, and EasSync requests
  // already running, keep the ERP client to their end.
  void Stop();

  // The seam that the handlers queue their post-commit work through (the ERP sync triggers
  // registered on it while the ERP client runs), and the name locks of the workbook builds. The
  // service body builds this object before the router and the listeners, so both outlive the
  // request handling. The after-commit pool goes last, with this object: it waits for the tasks
  // running then and drops those still queued. The budget of the thumbnails being decoded, sized
  // by [server] ThumbnailMemoryLimit.
  const db::PostCommit& post_commit() const { return post_commit_; }
  const std::shared_ptr<file::NameLocks>& workbook_saves() const { return workbook_saves_; }
  const std::shared_ptr<app::DecodeBudget>& thumbnails() const { return thumbnails_; }

  // For the handlers' services: the serial loop, null when no port is configured; the bill sync
  // over the ERP client. Both null once stopped.
  std::shared_ptr<positioning::SerialLoop> serial() const { return serial_; }
  std::shared_ptr<app::BillSync> bill_sync() const { return bill_sync_; }
  // The port the discovery responder answers on; none when it does not run.
  std::optional<std::uint16_t> discovery_port() const;

 private:
  const Settings settings_;                          // first: parts keep references into it
  db::TaskPool after_commit_;                        // outlives the seam and every part below
  db::PostCommit post_commit_;                       // its tasks run on after_commit_
  std::shared_ptr<file::NameLocks> workbook_saves_;  // shared with the handlers' services
  std::shared_ptr<app::DecodeBudget> thumbnails_;    // shared with the handlers' services
  std::unique_ptr<indicator::mail::CronMail> mail_timer_;
  std::unique_ptr<chat::CronWXwork> chat_;
  std::unique_ptr<reports::inventory::CronServer> inventory_timer_;
  std::shared_ptr<erp::EasClient> erp_;  // shared with the sync tasks and the EasSync requests under way
  std::unique_ptr<erp::SyncTriggers> sync_triggers_;
  std::shared_ptr<app::BillSync> bill_sync_;         // over erp_; shared with the handlers' services
  std::shared_ptr<positioning::SerialLoop> serial_;  // shared with the serial routes
  std::unique_ptr<discovery::ResponderThread> discovery_;
};

}  // namespace service
