// A queue's lines reach its sink whole and in each thread's order, by the writer thread once
// started, by the caller before; a full buffer drops lines and says how many.
#include "console/line_queue.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/thread_lines.hpp"

namespace {

using namespace std::chrono_literals;

// What the sink was given, one call after the other.
class Received {
 public:
  logging::LineQueue::Sink sink() {
    return [this](std::string_view lines) {
      std::lock_guard lock(mu_);
      calls_.emplace_back(lines);
      cv_.notify_all();
    };
  }
  std::string text() {
    std::lock_guard lock(mu_);
    std::string all;
    for (const auto& call : calls_) all += call;
    return all;
  }
  std::size_t calls() {
    std::lock_guard lock(mu_);
    return calls_.size();
  }
  // Waits (generously) until the text holds `want`.
  bool WaitFor(const std::string& want) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, 10s, [&] {
      std::string all;
      for (const auto& call : calls_) all += call;
      return all.find(want) != std::string::npos;
    });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> calls_;
};

std::string Notice(std::uint64_t n) { return std::to_string(n) + " log lines dropped\n"; }

TEST(LineQueue, ManyThreadsLinesStayWholeAndInEachThreadsOrder) {
  constexpr int kThreads = 16, kLines = 2000;
  Received out;
  {
    // Room to wait for and a small wake-up mark: many batches, none dropped.
    logging::LineQueue queue(out.sink(), Notice, {.capacity = 64 << 10, .wake_at = 4 << 10, .full_wait = 60s});
    queue.Start();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&queue, t] {
        for (int i = 0; i < kLines; ++i) ASSERT_TRUE(queue.Push(thread_lines::Line(t, i, 5000)));
      });
    for (auto& th : threads) th.join();
    ASSERT_TRUE(queue.Stop(60s));
  }
  EXPECT_GT(out.calls(), 1u);
  EXPECT_LT(out.calls(), static_cast<std::size_t>(kThreads * kLines / 10));  // batches, not a call a line
  thread_lines::ExpectEachThreadsLines(out.text(), kThreads, kLines, 5000);
}

TEST(LineQueue, BeforeStartAndAfterStopTheCallerWrites) {
  Received out;
  logging::LineQueue queue(out.sink(), Notice, {.interval = 1h});
  ASSERT_TRUE(queue.Push("before\n"));
  EXPECT_EQ(out.text(), "before\n");
  queue.Start();
  ASSERT_TRUE(queue.Push("while started\n"));
  ASSERT_TRUE(queue.Stop(10s));  // what waits goes out
  EXPECT_EQ(out.text(), "before\nwhile started\n");
  ASSERT_TRUE(queue.Push("after\n"));
  EXPECT_EQ(out.text(), "before\nwhile started\nafter\n");
  queue.Start();  // and again
  ASSERT_TRUE(queue.Push("restarted\n"));
  ASSERT_TRUE(queue.Flush(10s));
  EXPECT_EQ(out.text(), "before\nwhile started\nafter\nrestarted\n");
}

TEST(LineQueue, FlushWritesWhatCameBeforeWithoutWaitingForTheInterval) {
  Received out;
  logging::LineQueue queue(out.sink(), Notice, {.interval = 1h});
  queue.Start();
  ASSERT_TRUE(queue.Push("one\ntwo\n"));
  ASSERT_TRUE(queue.Push("three\n"));
  ASSERT_TRUE(queue.Flush(10s));
  EXPECT_EQ(out.text(), "one\ntwo\nthree\n");
  EXPECT_TRUE(queue.Flush(10s));  // nothing waits
}

// Without a flush: the oldest line's interval runs out, or enough waits to wake the writer.
TEST(LineQueue, LinesGoOutByThemselves) {
  const logging::LineQueueLimits cases[] = {{.interval = 20ms}, {.wake_at = 16, .interval = 1h}};
  for (const auto& limits : cases) {
    Received out;
    logging::LineQueue queue(out.sink(), Notice, limits);
    queue.Start();
    ASSERT_TRUE(queue.Push("short\n"));
    ASSERT_TRUE(queue.Push("then a longer one\n"));
    EXPECT_TRUE(out.WaitFor("short\nthen a longer one\n")) << limits.wake_at;
  }
}

// A sink that holds its first call until released, so that the buffer fills behind it.
class HeldSink {
 public:
  logging::LineQueue::Sink sink(Received& out) {
    return [this, inner = out.sink()](std::string_view lines) {
      std::unique_lock lock(mu_);
      entered_ = true;
      cv_.notify_all();
      cv_.wait(lock, [&] { return released_; });
      inner(lines);
    };
  }
  void WaitUntilEntered() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return entered_; });
  }
  void Release() {
    std::lock_guard lock(mu_);
    released_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool entered_ = false, released_ = false;
};

TEST(LineQueue, AFullBufferDropsLinesAndCountsThemInsteadOfWaiting) {
  Received out;
  HeldSink held;
  logging::LineQueue queue(held.sink(out), Notice, {.capacity = 40, .wake_at = 1, .interval = 0ms, .full_wait = 1ms});
  queue.Start();
  ASSERT_TRUE(queue.Push("held\n"));
  held.WaitUntilEntered();
  // 40 bytes of room: four lines of 10 fit, the rest waits a moment and is dropped.
  int taken = 0;
  for (int i = 0; i < 10; ++i) taken += queue.Push("line " + std::to_string(i) + "...\n");
  EXPECT_EQ(taken, 4);
  EXPECT_FALSE(queue.Push("two\nlines\n"));
  EXPECT_FALSE(queue.Flush(1ms));  // the sink still holds on
  held.Release();
  ASSERT_TRUE(queue.Flush(10s));
  EXPECT_EQ(out.text(), "held\nline 0...\nline 1...\nline 2...\nline 3...\n8 log lines dropped\n");

  ASSERT_TRUE(queue.Push("resumed\n"));  // the count was told once
  ASSERT_TRUE(queue.Flush(10s));
  EXPECT_TRUE(out.text().ends_with("8 log lines dropped\nresumed\n")) << out.text();
}

TEST(LineQueue, LinesLargerThanTheBufferGoWhenNothingWaits) {
  Received out;
  logging::LineQueue queue(out.sink(), Notice, {.capacity = 8, .full_wait = 10s});
  queue.Start();
  const std::string big(100, 'x');
  ASSERT_TRUE(queue.Push(big + "\n"));
  ASSERT_TRUE(queue.Push(big + "\n"));  // waits for the first to be written
  ASSERT_TRUE(queue.Flush(10s));
  EXPECT_EQ(out.text(), big + "\n" + big + "\n");
}

}  // namespace
