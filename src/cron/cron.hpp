#pragma once
// The job timer: jobs on schedules (see schedule.hpp), one scheduler thread that starts each due
// job as a task of its own on a bounded pool. A job that throws is logged under its name and
// runs again at its next time. Runs missed while the process was down are not made up; when the
// clock jumps past several due times, the job runs once.
//
//   cron::Cron timer(clocks::SystemClock(), 4);
//   if (auto refused = timer.Add("0 1 * * *", "nightly", [] { … })) console::StdLog(refused->message);
//   timer.Start();
//
// Tests drive it with a FakeClock: RunDue(t) starts what is due at t, Drain() waits for it.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "clocks/clock.hpp"
#include "cron/schedule.hpp"
#include "db/task_pool.hpp"
#include "e/result.hpp"

namespace cron {

// The service's local time zone; null when the system has no zone database.
const date::time_zone* LocalZone();

class Cron {
 public:
  // `pool_size` jobs run at once at most; field schedules without CRON_TZ are read in `zone`.
  Cron(const clocks::Clock& clock, std::size_t pool_size, const date::time_zone* zone = LocalZone());
  // Stops the scheduler thread, drops runs still queued and waits for the running ones.
  ~Cron();
  Cron(const Cron&) = delete;
  Cron& operator=(const Cron&) = delete;

  // Adds a job, first due at its schedule's next time after the clock's now; the refusal text
  // of a malformed schedule (the job is then left out).
  e::Status Add(std::string_view spec, std::string name, std::function<void()> job);

  // Starts the scheduler thread; later calls do nothing.
  void Start();
  // Makes the scheduler thread read the clock again at once (a test's FakeClock moved).
  void Wake();

  // Starts every job due at or before `now` and plans its next time after `now`; gives the
  // number of runs started.
  std::size_t RunDue(TimePoint now);
  // Waits until no run is queued or running.
  void Drain();
  // The earliest planned time of any job.
  std::optional<TimePoint> NextDue() const;

 private:
  struct Job {
    std::string name;
    Schedule schedule;
    std::function<void()> run;
    std::optional<TimePoint> next;
  };
  void Loop(std::stop_token stop);
  void Launch(const std::string& name, std::function<void()> run);

  const clocks::Clock& clock_;
  const date::time_zone* zone_;
  mutable std::mutex mu_;
  std::condition_variable_any wake_;
  bool woken_ = false;
  std::vector<Job> jobs_;
  db::TaskPool pool_;
  std::jthread thread_;  // last: stopped and joined first
};

}  // namespace cron
