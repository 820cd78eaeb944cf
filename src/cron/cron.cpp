/*
 * Keeps a list of jobs with their planned times and hands the due ones to a worker pool. Add
 * parses a schedule and plans its first time. The thread begun by Start loops through RunDue,
 * which posts due runs and plans anew, and NextDue, which sets how long to sleep. mu_ guards the
 * job list and woken_ and is not recursive, so Loop takes it only after both calls have returned.
 */
#include "cron/cron.hpp"

#include <date/tz.h>

#include <algorithm>
#include <exception>

#include "logging/log.hpp"

namespace cron {
namespace {

// Queued runs beyond the pool's threads; past it a run is skipped and logged.
constexpr std::size_t kQueuedRuns = 64;
// The scheduler reads the clock at least this often, so that a changed wall clock is noticed.
constexpr auto kMaxSleep = std::chrono::seconds(30);

void RunGuarded(const std::string& name, const std::function<void()>& run) {
  try {
    run();
  } catch (const std::exception& failure) {
    logging::Error("定时任务失败__" + name + ":", failure.what());
  } catch (...) {
    logging::Error("定时任务失败__" + name + ":", "unknown exception");
  }
}

}  // namespace

const date::time_zone* LocalZone() {
  try {
    return date::current_zone();
  } catch (const std::exception&) {
  }
  // Helps when only the machine's own zone setting cannot be read; without a zone database this
  // fails too.
  try {
    return date::locate_zone("Etc/UTC");
  } catch (const std::exception&) {
    return nullptr;
  }
}

Cron::Cron(const clocks::Clock& clock, std::size_t pool_size, const date::time_zone* zone)
    : clock_(clock), zone_(zone), pool_(std::max<std::size_t>(pool_size, 1), kQueuedRuns) {}

Cron::~Cron() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

e::Status Cron::Add(std::string_view spec, std::string name, std::function<void()> job) {
  auto schedule = Parse(spec);
  if (!schedule) return schedule.error();
  // NextFire dereferences the local zone for such a schedule, so a null one must be refused before
  // that call.
  if (schedule->fields && !schedule->zone && !zone_)
    return e::Error{"no local time zone for \"" + std::string(spec) + "\""};
  auto next = NextFire(*schedule, clock_.Now(), zone_);
  {
    std::lock_guard lock(mu_);
    jobs_.push_back(Job{std::move(name), std::move(*schedule), std::move(job), next});
    woken_ = true;
  }
  wake_.notify_all();
  return std::nullopt;
}

void Cron::Start() {
  std::lock_guard lock(mu_);
  if (thread_.joinable()) return;
  thread_ = std::jthread([this](std::stop_token stop) { Loop(stop); });
}

void Cron::Wake() {
  {
    std::lock_guard lock(mu_);
    // Set under the lock, so that a wake between NextDue and the wait in Loop is still seen.
    woken_ = true;
  }
  wake_.notify_all();
}

std::size_t Cron::RunDue(TimePoint now) {
  std::vector<std::pair<std::string, std::function<void()>>> due;
  {
    std::lock_guard lock(mu_);
    for (auto& job : jobs_) {
      if (!job.next || *job.next > now) continue;
      due.emplace_back(job.name, job.run);
      // Planned from now, not from the missed time: with "@every 10s" due at 12:00:10 and now
      // 12:00:35, one run starts and the next is due at 12:00:45.
      job.next = NextFire(job.schedule, now, zone_);
    }
  }
  for (auto& [name, run] : due) Launch(name, std::move(run));
  return due.size();
}

void Cron::Launch(const std::string& name, std::function<void()> run) {
  if (!pool_.Post([name, run = std::move(run)] { RunGuarded(name, run); })) {
    logging::Error("定时任务排队已满，本次跳过__" + name);
  }
}

void Cron::Drain() { pool_.Drain(); }

std::optional<TimePoint> Cron::NextDue() const {
  std::lock_guard lock(mu_);
  std::optional<TimePoint> earliest;
  for (const auto& job : jobs_) {
    if (job.next && (!earliest || *job.next < *earliest)) earliest = job.next;
  }
  return earliest;
}

void Cron::Loop(std::stop_token stop) {
  while (!stop.stop_requested()) {
    RunDue(clock_.Now());
    auto next = NextDue();
    auto sleep = std::chrono::duration_cast<std::chrono::nanoseconds>(kMaxSleep);
    // A time already past gives 0, one 4 seconds off gives 4 seconds, one 5 minutes off gives the
    // 30-second cap.
    if (next) sleep = std::clamp<std::chrono::nanoseconds>(*next - clock_.Now(), std::chrono::nanoseconds(0), sleep);
    std::unique_lock lock(mu_);
    wake_.wait_for(lock, stop, sleep, [this] { return woken_; });
    woken_ = false;
  }
}

}  // namespace cron
