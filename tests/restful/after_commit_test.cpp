/*
 * Checks that work queued for after a commit runs on a few worker threads, survives a throwing
 * task and can be dropped beforehand. CommitTasks collects callbacks until Run hands them to a
 * TaskPool or Discard forgets them. Results are read after the pool's scope closes, because its
 * destructor finishes the queue.
 */
#include "restful/after_commit.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>

namespace {

TEST(TaskPool, RunsEveryTaskOnABoundedSetOfThreads) {
  std::mutex mu;
  std::set<std::thread::id> threads;
  std::atomic<int> done{0};
  {
    restful::TaskPool pool(2, 3);
    for (int i = 0; i < 50; ++i)
      pool.Submit([&] {
        std::lock_guard lock(mu);
        threads.insert(std::this_thread::get_id());
        ++done;
      });
  }  // the destructor runs what is queued
  EXPECT_EQ(done, 50);
  EXPECT_LE(threads.size(), 2u);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(TaskPool, AFailingTaskDoesNotStopTheWorker) {
  std::promise<void> ran;
  restful::TaskPool pool(1, 4);
  pool.Submit([] { throw std::runtime_error("boom"); });
  pool.Submit([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

TEST(CommitTasks, DiscardedTasksNeverRun) {
  std::atomic<int> runs{0};
  {
    restful::TaskPool pool(1, 4);
    restful::CommitTasks tasks;
    tasks.Add([&] { ++runs; });
    tasks.Discard();
    tasks.Run(pool);
    restful::CommitTasks kept;
    // Adds 10 instead of 1, so the total tells which task ran: 11 would mean the discarded one did
    // too.
    kept.Add([&] { runs += 10; });
    kept.Run(pool);
    EXPECT_TRUE(kept.empty());
  }
  EXPECT_EQ(runs, 10);
}

}  // namespace
