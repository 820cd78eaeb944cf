#pragma once
// CronServer: the inventory timer, running Pastures at 01:00 and PartClass at 01:01 on the first
// of every month, in the service's local time zone, for as long as it lives.
#include <memory>

#include "clocks/clock.hpp"
#include "cron/cron.hpp"
#include "db_driver/engine.hpp"

namespace reports::inventory {

class CronServer {
 public:
  // Registers both jobs and starts the timer; a refused job is written to the console as
  // "定时任务出错___" and the error.
  CronServer(std::shared_ptr<db_driver::Engine> engine, const clocks::Clock& clock,
             const date::time_zone* zone = cron::LocalZone());

  cron::Cron& timer() { return timer_; }

 private:
  void Register(const char* spec, const char* name, bool (*job)(db_driver::Engine&));

  std::shared_ptr<db_driver::Engine> engine_;
  cron::Cron timer_;
};

}  // namespace reports::inventory
