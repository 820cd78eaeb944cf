#include "file/name_locks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A second holder of a name waits for the first; another name, or the same name in another
// table, does not.
TEST(NameLocks, OneNameAtATimePerTable) {
  file::NameLocks locks;
  std::optional<file::NameLock> first;
  first.emplace(locks, "/tmp/a.xlsx");
  {
    file::NameLock other(locks, "/tmp/b.xlsx");
    file::NameLocks elsewhere;
    file::NameLock same_elsewhere(elsewhere, "/tmp/a.xlsx");
  }
  std::atomic<bool> taken{false};
  std::thread second([&] {
    file::NameLock again(locks, "/tmp/a.xlsx");
    taken = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(taken);
  first.reset();
  second.join();
  EXPECT_TRUE(taken);
}

}  // namespace
