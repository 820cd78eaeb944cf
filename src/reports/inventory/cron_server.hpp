#pragma once
// CronServer: the inventory timer, running Pastures at 01:00 and PartClass at 01:01 on the first
// of every month, in the service's local time zone, for as long as it lives.
#include <memory>

#include "clock/clock.hpp"
#include "cron/cron.hpp"
#include "models/engine.hpp"

namespace inventory {

class CronServer {
 public:
  // Registers both jobs and starts the timer; a refused job is written to the console as
  // "定时任务出错___" and the error.
  CronServer(std::shared_ptr<models::Engine> engine, const util::Clock& clock,
             const date::time_zone* zone = cron::LocalZone());

  cron::Cron& timer() { return timer_; }

 private:
  void Register(const char* spec, const char* name, bool (*job)(models::Engine&));

  std::shared_ptr<models::Engine> engine_;
  cron::Cron timer_;
};

}  // namespace inventory
