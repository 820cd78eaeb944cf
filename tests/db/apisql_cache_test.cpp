/*
 * Checks how long entries of db::ApisqlCache live and when they are swept, on a clock the tests
 * move by hand, so that minutes pass at once.
 */
#include "db/apisql_cache.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;
using db::ApiSql;

namespace {

struct ManualClock {
  // Atomic because the background sweep may read the time from another thread while a test
  // advances it.
  std::atomic<std::chrono::steady_clock::time_point> now{};
  void advance(std::chrono::nanoseconds d) { now.store(now.load() + d); }
  // The function refers to this object, so the clock must be declared before the cache and outlive
  // it.
  db::ApisqlCache::Clock fn() {
    return [this] { return now.load(); };
  }
};

TEST(ApisqlCache, EntryLivesFromItsLastSetAndReadsDoNotExtendIt) {
  ManualClock clock;
  db::ApisqlCache cache(10min, 0s, clock.fn());
  cache.Set("a", ApiSql{"SELECT 1", ""});
  clock.advance(9min);
  EXPECT_EQ(cache.Get("a"), (ApiSql{"SELECT 1", ""}));  // a read at 9 minutes...
  clock.advance(1min - 1ns);
  EXPECT_EQ(cache.Get("a"), (ApiSql{"SELECT 1", ""}));
  clock.advance(1ns);
  EXPECT_EQ(cache.Get("a"), std::nullopt);  // ...did not extend the life
  cache.Set("a", ApiSql{"SELECT 2", ""});
  clock.advance(9min);
  EXPECT_EQ(cache.Get("a"), (ApiSql{"SELECT 2", ""}));
}

TEST(ApisqlCache, SweepRemovesOnlyExpiredEntries) {
  ManualClock clock;
  db::ApisqlCache cache(10min, 0s, clock.fn());
  cache.Set("old", ApiSql{"x", ""});
  clock.advance(5min);
  cache.Set("new", ApiSql{"y", ""});
  clock.advance(5min);
  // "old" has just reached its 10 minutes but is counted until a sweep.
  EXPECT_EQ(cache.size(), 2u);
  cache.Sweep();
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.Get("new"), (ApiSql{"y", ""}));
}

TEST(ApisqlCache, BackgroundSweepRuns) {
  ManualClock clock;
  db::ApisqlCache cache(10min, 1ms, clock.fn());
  cache.Set("a", ApiSql{"x", ""});
  clock.advance(11min);
  for (int i = 0; i < 2000 && cache.size() != 0; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
