#pragma once
// The in-memory cache of named statements: entries expire a fixed time after they were last
// set (reading does not extend them), and a background sweep removes expired entries.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include "db/api_sql.hpp"

namespace db {

class ApisqlCache {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Clock = std::function<TimePoint()>;

  // sweep_every of zero starts no sweeping task (tests call Sweep themselves).
  explicit ApisqlCache(
      std::chrono::nanoseconds life = std::chrono::minutes(10),
      std::chrono::nanoseconds sweep_every = std::chrono::seconds(10),
      Clock clock = [] { return std::chrono::steady_clock::now(); });
  ~ApisqlCache();
  ApisqlCache(const ApisqlCache&) = delete;
  ApisqlCache& operator=(const ApisqlCache&) = delete;

  // Sets the entry with a fresh life.
  void Set(const std::string& key, ApiSql value);
  // The entry's value while it has not expired.
  std::optional<ApiSql> Get(const std::string& key) const;
  // Removes every expired entry.
  void Sweep();
  std::size_t size() const;

 private:
  struct Entry {
    ApiSql value;
    TimePoint expires;
  };
  void SweepLoop(std::stop_token stop);

  const std::chrono::nanoseconds life_;
  const std::chrono::nanoseconds sweep_every_;
  const Clock clock_;
  mutable std::mutex mu_;
  std::condition_variable_any wake_;
  std::unordered_map<std::string, Entry> entries_;
  std::jthread sweeper_;
};

}  // namespace db
