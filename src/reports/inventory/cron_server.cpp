/*
 * Ties the two monthly jobs to a cron timer, registering both before the timer starts.
 */
#include "reports/inventory/cron_server.hpp"

#include "console/console.hpp"
#include "logging/log.hpp"
#include "reports/inventory/snapshot.hpp"

namespace reports::inventory {

CronServer::CronServer(std::shared_ptr<db_driver::Engine> engine, const clocks::Clock& clock,
                       const date::time_zone* zone)
    : engine_(std::move(engine)), timer_(clock, 2, zone) {
  Register("0 1 1 * *", "Pastures", &Pastures);
  Register("1 1 1 * *", "PartClass", &PartClass);
  timer_.Start();
}

void CronServer::Register(const char* spec, const char* name, bool (*job)(db_driver::Engine&)) {
  // The job holds its own share of the engine and no pointer to this object.
  auto engine = engine_;
  auto refused = timer_.Add(spec, name, [engine, name, job] {
    // A null engine does not stop registration; it is logged each time the job fires.
    if (!engine) {
      logging::Error(name, "no database engine");
      return;
    }
    job(*engine);
  });
  if (refused) console::StdLog("定时任务出错___" + refused->message);
}

}  // namespace reports::inventory
