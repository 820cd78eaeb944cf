/*
 * Checks that tasks collected in db::CommitTasks run on the pool's threads after Run, do not run
 * once discarded, and fall back to the calling thread when the queue is full. The second test
 * holds the only worker on a locked mutex, so the order of its steps matters.
 */
#include "db/after_commit.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace {

TEST(CommitTasks, RunOnThePoolAndDiscardedOnesNever) {
  std::atomic<int> runs{0};
  std::mutex mu;
  std::set<std::thread::id> threads;
  db::TaskPool pool(2, 64);
  db::CommitTasks dropped;
  dropped.Add(pool, [&] { runs += 100; });
  dropped.Discard();
  dropped.Run();
  db::CommitTasks kept;
  for (int i = 0; i < 10; ++i)
    kept.Add(pool, [&] {
      std::lock_guard lock(mu);
      threads.insert(std::this_thread::get_id());
      ++runs;
    });
  kept.Run();
  EXPECT_TRUE(kept.empty());
  pool.Drain();
  EXPECT_EQ(runs, 10);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(CommitTasks, AFullQueueRunsTheTaskOnTheCaller) {
  db::TaskPool pool(1, 1);
  std::promise<void> started;
  std::mutex gate;
  gate.lock();
  db::CommitTasks first;
  first.Add(pool, [&] {
    started.set_value();
    std::lock_guard lock(gate);  // holds the one worker
  });
  first.Run();
  // Once the worker has taken the first task the queue is empty again, so the second task gets its
  // one place and the third finds none.
  started.get_future().wait();
  std::thread::id second_on, third_on;
  db::CommitTasks more;
  more.Add(pool, [&] { second_on = std::this_thread::get_id(); });  // fills the queue
  more.Add(pool, [&] { third_on = std::this_thread::get_id(); });   // finds it full
  more.Run();
  EXPECT_EQ(third_on, std::this_thread::get_id());
  gate.unlock();
  pool.Drain();
  EXPECT_NE(second_on, std::thread::id());
  EXPECT_NE(second_on, std::this_thread::get_id());
}

}  // namespace
