#include "http/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class Call final : public http::Work {
 public:
  explicit Call(std::function<void()> fn) : fn_(std::move(fn)) {}
  void Run() override { fn_(); }

 private:
  std::function<void()> fn_;
};

std::shared_ptr<http::Work> Make(std::function<void()> fn) { return std::make_shared<Call>(std::move(fn)); }

// Holds the workers that run it until released.
struct Gate {
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
  std::atomic<int> entered{0};
  std::shared_ptr<http::Work> Blocker() {
    return Make([this] {
      ++entered;
      opened.wait_for(30s);
    });
  }
  void WaitEntered(int n) const {
    for (int i = 0; i < 3000 && entered < n; ++i) std::this_thread::sleep_for(10ms);
  }
};

// What waits while every worker is busy runs in its order, Join runs it all first, and work
// handed over after Join is dropped without running.
TEST(WorkerPool, QueuedWorkRunsInOrderAndJoinRunsItAll) {
  Gate gate;  // outlives the pool, whose workers may still be inside it
  http::WorkerPool pool(1);
  pool.Post(gate.Blocker());
  gate.WaitEntered(1);
  std::mutex mu;
  std::vector<int> order;
  for (int i = 0; i < 5; ++i)
    pool.Post(Make([&, i] {
      std::this_thread::sleep_for(2ms);
      std::lock_guard lock(mu);
      order.push_back(i);
    }));
  pool.Post(Make([] { throw std::runtime_error("boom"); }));
  pool.Post(Make([&] {
    std::lock_guard lock(mu);
    order.push_back(99);
  }));
  gate.open.set_value();
  pool.Join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 99}));

  auto late = Make([] { ADD_FAILURE() << "ran after Join"; });
  std::weak_ptr<http::Work> dropped = late;
  pool.Post(std::move(late));
  EXPECT_TRUE(dropped.expired());
  pool.Join();  // once more: nothing happens
}

// A blocked worker holds up nobody while another is idle.
TEST(WorkerPool, BlockedWorkersLeaveTheOthersFree) {
  Gate gate;  // outlives the pool, whose workers may still be inside it
  http::WorkerPool pool(3);
  pool.Post(gate.Blocker());
  pool.Post(gate.Blocker());
  gate.WaitEntered(2);
  std::promise<void> ran;
  pool.Post(Make([&] { ran.set_value(); }));
  EXPECT_EQ(ran.get_future().wait_for(30s), std::future_status::ready);
  gate.open.set_value();
}

// The threads that ran 20 pieces handed over one at a time, each once the last was done.
std::set<std::thread::id> ThreadsOfOnePieceAtATime(http::WorkerPool& pool) {
  std::set<std::thread::id> threads;
  for (int i = 0; i < 20; ++i) {
    std::promise<std::thread::id> ran;
    pool.Post(Make([&] { ran.set_value(std::this_thread::get_id()); }));
    threads.insert(ran.get_future().get());
    std::this_thread::sleep_for(10ms);  // the worker is back among the idle ones
  }
  return threads;
}

// Work handed over one piece at a time goes to the worker that went idle last, not round the pool.
TEST(WorkerPool, OnePieceAtATimeStaysOnOneWarmWorker) {
  http::WorkerPool pool(8);
  EXPECT_LE(ThreadsOfOnePieceAtATime(pool).size(), 2u);
}

// Join waits for work still running, with no work lost between the running and the waiting.
TEST(WorkerPool, JoinWaitsForEveryPieceFromManyThreads) {
  std::atomic<int> done{0};
  {
    http::WorkerPool pool(4);
    std::vector<std::jthread> posters;
    for (int t = 0; t < 4; ++t)
      posters.emplace_back([&] {
        for (int i = 0; i < 500; ++i) pool.Post(Make([&] { ++done; }));
      });
    posters.clear();
    pool.Post(Make([&] {
      std::this_thread::sleep_for(50ms);
      ++done;
    }));
  }
  EXPECT_EQ(done, 2001);
}

// Waits up to 30 s for the pool to have `n` threads.
bool ThreadsReach(const http::WorkerPool& pool, std::size_t n) {
  for (int i = 0; i < 3000 && pool.threads() != n; ++i) std::this_thread::sleep_for(10ms);
  return pool.threads() == n;
}

// Work that waits while every worker is held up gets a worker more, up to the bound; then work
// waits, up to the queue's bound, and past it is refused. Queued work can be taken back before a
// worker has it.
TEST(WorkerPool, GrowsToItsBoundThenQueuesThenRefuses) {
  Gate gate;  // outlives the pool, whose workers may still be inside it
  http::WorkerPool pool(http::PoolSize{1, 3, 2, 30s, 10ms});
  EXPECT_EQ(pool.threads(), 1u);
  EXPECT_EQ(pool.Post(gate.Blocker()), http::WorkerPool::Posted::kRunning);
  gate.WaitEntered(1);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(pool.Post(gate.Blocker()), http::WorkerPool::Posted::kQueued);
  gate.WaitEntered(3);
  EXPECT_EQ(gate.entered, 3);
  EXPECT_EQ(pool.threads(), 3u);

  std::atomic<int> ran{0};
  auto first = Make([&] { ++ran; });
  auto second = Make([&] { ADD_FAILURE() << "withdrawn work ran"; });
  EXPECT_EQ(pool.Post(first), http::WorkerPool::Posted::kQueued);
  EXPECT_EQ(pool.Post(second), http::WorkerPool::Posted::kQueued);
  EXPECT_EQ(pool.Post(Make([] { ADD_FAILURE() << "refused work ran"; })), http::WorkerPool::Posted::kFull);
  EXPECT_EQ(pool.queued(), 2u);
  EXPECT_TRUE(pool.Withdraw(*second));
  EXPECT_FALSE(pool.Withdraw(*second));
  EXPECT_EQ(pool.Post(Make([&] { ++ran; })), http::WorkerPool::Posted::kQueued);  // the room it left

  gate.open.set_value();
  pool.Join();
  EXPECT_EQ(ran, 2);
  EXPECT_FALSE(pool.Withdraw(*first));  // ran: nothing to take back
  EXPECT_EQ(pool.Post(Make([] {})), http::WorkerPool::Posted::kClosed);
}

// Work that notes whether it was handed straight, held by the gate while it runs when given one.
class Noting final : public http::Work {
 public:
  explicit Noting(Gate* gate = nullptr) : gate_(gate) {}
  void Run() override {
    noted_.set_value(handed_straight());
    if (gate_) {
      ++gate_->entered;
      gate_->opened.wait_for(30s);
    }
  }
  // Whether it ran handed straight; none when it did not run within 30 s.
  std::optional<bool> Straight() const {
    if (straight_.wait_for(30s) != std::future_status::ready) return std::nullopt;
    return straight_.get();
  }

 private:
  Gate* gate_;
  std::promise<bool> noted_;
  std::shared_future<bool> straight_ = noted_.get_future().share();
};

// Only work that Post gave to an idle worker is flagged straight, so that its worker may write to
// the connection, which no I/O thread watches meanwhile. Work that waited in the queue is watched:
// never, be it taken by a worker the grower started or by one back from a straight piece.
TEST(WorkerPool, OnlyWorkPostedToAnIdleWorkerIsHandedStraight) {
  Gate first_gate, grown_gate;  // outlive the pool, whose workers may still be inside them
  http::WorkerPool pool(http::PoolSize{1, 2, 0, 30s, 10ms});
  auto straight = std::make_shared<Noting>(&first_gate);
  auto grown = std::make_shared<Noting>(&grown_gate);
  auto queued = std::make_shared<Noting>();
  ASSERT_EQ(pool.Post(straight), http::WorkerPool::Posted::kRunning);
  first_gate.WaitEntered(1);
  ASSERT_EQ(pool.Post(grown), http::WorkerPool::Posted::kQueued);
  grown_gate.WaitEntered(1);
  ASSERT_EQ(pool.threads(), 2u);
  ASSERT_EQ(pool.Post(queued), http::WorkerPool::Posted::kQueued);  // no room to grow: it waits
  first_gate.open.set_value();                                      // the worker of the straight piece takes it
  EXPECT_EQ(straight->Straight(), true);
  EXPECT_EQ(queued->Straight(), false) << "work taken from the queue after a straight piece";
  grown_gate.open.set_value();
  EXPECT_EQ(grown->Straight(), false) << "the work a grown worker started with";
}

// Workers beyond the warm ones end once idle; the pool grows again when needed, and one piece at
// a time still goes to the warmest worker.
TEST(WorkerPool, ExtraWorkersRetireWhenIdle) {
  http::WorkerPool pool(http::PoolSize{2, 6, 0, 50ms, 1ms});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Gate gate;
    for (int i = 0; i < 6; ++i) pool.Post(gate.Blocker());
    gate.WaitEntered(6);
    EXPECT_EQ(pool.threads(), 6u);
    gate.open.set_value();
    EXPECT_TRUE(ThreadsReach(pool, 2));
  }
  EXPECT_LE(ThreadsOfOnePieceAtATime(pool).size(), 2u);
  EXPECT_EQ(pool.threads(), 2u);
}

// Work handed over from many threads while workers come and go is neither lost nor run twice.
TEST(WorkerPool, NoWorkLostWhileWorkersComeAndGo) {
  std::atomic<int> done{0};
  {
    http::WorkerPool pool(http::PoolSize{1, 4, 0, 1ms, 1ms});
    std::vector<std::jthread> posters;
    for (int t = 0; t < 4; ++t)
      posters.emplace_back([&] {
        for (int i = 0; i < 300; ++i) {
          pool.Post(Make([&] { ++done; }));
          if (i % 50 == 0) std::this_thread::sleep_for(5ms);  // idle long enough to retire
        }
      });
  }
  EXPECT_EQ(done, 1200);
}

}  // namespace
