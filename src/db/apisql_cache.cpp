/*
 * Answers lookups from a map guarded by one mutex and judges expiry at read time, so a stale entry
 * is refused even before the sweeping thread has removed it.
 */
#include "db/apisql_cache.hpp"

namespace db {

ApisqlCache::ApisqlCache(std::chrono::nanoseconds life, std::chrono::nanoseconds sweep_every, Clock clock)
    : life_(life), sweep_every_(sweep_every), clock_(std::move(clock)) {
  if (sweep_every_ > std::chrono::nanoseconds::zero())
    sweeper_ = std::jthread([this](std::stop_token stop) { SweepLoop(stop); });
}

ApisqlCache::~ApisqlCache() {
  if (sweeper_.joinable()) {
    sweeper_.request_stop();
    wake_.notify_all();
    sweeper_.join();
  }
}

void ApisqlCache::Set(const std::string& key, ApiSql value) {
  const auto expires = clock_() + life_;
  std::lock_guard lock(mu_);
  entries_.insert_or_assign(key, Entry{std::move(value), expires});
}

std::optional<ApiSql> ApisqlCache::Get(const std::string& key) const {
  const auto now = clock_();
  std::lock_guard lock(mu_);
  auto it = entries_.find(key);
  // An entry is already expired at the exact instant it names.
  if (it == entries_.end() || it->second.expires <= now) return std::nullopt;
  return it->second.value;
}

void ApisqlCache::Sweep() {
  const auto now = clock_();
  std::lock_guard lock(mu_);
  std::erase_if(entries_, [now](const auto& kv) { return kv.second.expires <= now; });
}

std::size_t ApisqlCache::size() const {
  std::lock_guard lock(mu_);
  return entries_.size();
}

void ApisqlCache::SweepLoop(std::stop_token stop) {
  while (!stop.stop_requested()) {
    {
      std::unique_lock lock(mu_);
      // The predicate is constantly false, so a stray wake-up goes back to waiting until the
      // period passes or a stop is requested. The lock ends with this block because Sweep locks
      // the same mutex.
      wake_.wait_for(lock, stop, sweep_every_, [] { return false; });
    }
    if (stop.stop_requested()) return;
    Sweep();
  }
}

}  // namespace db
