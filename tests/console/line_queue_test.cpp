// A queue's lines reach its sink whole and in each thread's order, by the writer thread once
// started, by the caller before; a full buffer drops lines and a failing sink loses them, and the
// queue says how many.
#include "console/line_queue.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "console/descriptor.hpp"
#include "console/thread_lines.hpp"

namespace {

using namespace std::chrono_literals;

// What the sink was given, one call after the other.
class Received {
 public:
  console::LineQueue::Sink sink() {
    return [this](std::string_view lines) {
      std::lock_guard lock(mu_);
      calls_.emplace_back(lines);
      cv_.notify_all();
      return lines.size();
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
    console::LineQueue queue(out.sink(), Notice, {.capacity = 64 << 10, .wake_at = 4 << 10, .full_wait = 60s});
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
  console::LineQueue queue(out.sink(), Notice, {.interval = 1h});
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
  console::LineQueue queue(out.sink(), Notice, {.interval = 1h});
  queue.Start();
  ASSERT_TRUE(queue.Push("one\ntwo\n"));
  ASSERT_TRUE(queue.Push("three\n"));
  ASSERT_TRUE(queue.Flush(10s));
  EXPECT_EQ(out.text(), "one\ntwo\nthree\n");
  EXPECT_TRUE(queue.Flush(10s));  // nothing waits
}

// Without a flush: the oldest line's interval runs out, or enough waits to wake the writer.
TEST(LineQueue, LinesGoOutByThemselves) {
  const console::LineQueueLimits cases[] = {{.interval = 20ms}, {.wake_at = 16, .interval = 1h}};
  for (const auto& limits : cases) {
    Received out;
    console::LineQueue queue(out.sink(), Notice, limits);
    queue.Start();
    ASSERT_TRUE(queue.Push("short\n"));
    ASSERT_TRUE(queue.Push("then a longer one\n"));
    EXPECT_TRUE(out.WaitFor("short\nthen a longer one\n")) << limits.wake_at;
  }
}

// A sink that holds its first call until released, so that the buffer fills behind it.
class HeldSink {
 public:
  console::LineQueue::Sink sink(Received& out) {
    return [this, inner = out.sink()](std::string_view lines) {
      std::unique_lock lock(mu_);
      entered_ = true;
      cv_.notify_all();
      cv_.wait(lock, [&] { return released_; });
      return inner(lines);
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
  console::LineQueue queue(held.sink(out), Notice, {.capacity = 40, .wake_at = 1, .interval = 0ms, .full_wait = 1ms});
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
  console::LineQueue queue(out.sink(), Notice, {.capacity = 8, .full_wait = 10s});
  queue.Start();
  const std::string big(100, 'x');
  ASSERT_TRUE(queue.Push(big + "\n"));
  ASSERT_TRUE(queue.Push(big + "\n"));  // waits for the first to be written
  ASSERT_TRUE(queue.Flush(10s));
  EXPECT_EQ(out.text(), big + "\n" + big + "\n");
}

// A pipe and a thread that reads everything from it until its write end closes.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe2(fds_, O_CLOEXEC), 0); }
  ~Pipe() {
    CloseWriteEnd();
    if (reader_.joinable()) reader_.join();
    ::close(fds_[0]);
  }
  int write_end() const { return fds_[1]; }
  console::LineQueue::Sink sink() const {
    return [fd = fds_[1]](std::string_view lines) { return console::WriteToDescriptor(fd, lines); };
  }
  void StartReading() {
    reader_ = std::thread([this] {
      char buf[65536];
      for (ssize_t n; (n = ::read(fds_[0], buf, sizeof buf)) > 0;) received_.append(buf, static_cast<std::size_t>(n));
    });
  }
  // Everything written, once the write end is closed.
  const std::string& Received() {
    CloseWriteEnd();
    reader_.join();
    return received_;
  }

 private:
  void CloseWriteEnd() {
    if (fds_[1] >= 0) ::close(std::exchange(fds_[1], -1));
  }
  int fds_[2] = {-1, -1};
  std::thread reader_;
  std::string received_;
};

// Lines longer than a pipe takes at once, from many threads, written by their callers or by the
// writer thread.
TEST(LineQueue, ManyThreadsLinesReachAPipeWholeAndInOrder) {
  constexpr int kThreads = 8, kLines = 2000;
  constexpr std::size_t kLong = 20000;
  for (const bool started : {false, true}) {
    Pipe pipe;
    pipe.StartReading();
    {
      console::LineQueue queue(pipe.sink(), Notice, {.full_wait = 60s});
      if (started) queue.Start();
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&queue, t] {
          for (int i = 0; i < kLines; ++i) ASSERT_TRUE(queue.Push(thread_lines::Line(t, i, kLong)));
        });
      for (auto& th : threads) th.join();
      ASSERT_TRUE(queue.Stop(60s));
    }
    SCOPED_TRACE(started ? "started" : "written by the callers");
    thread_lines::ExpectEachThreadsLines(pipe.Received(), kThreads, kLines, kLong);
  }
}

// Nobody reads the pipe: callers go on, the lines that find no room are dropped without waiting
// each time, and once the pipe drains every count comes right after the lines that waited before
// the drop, so that each count fills the gap in the numbers.
TEST(LineQueue, APipeNobodyReadsDropsLinesWithoutBlockingAndTellsOnceItDrains) {
  constexpr int kLines = 5000;
  Pipe pipe;
  ASSERT_GT(::fcntl(pipe.write_end(), F_SETPIPE_SZ, 4096), 0);
  console::LineQueue queue(pipe.sink(), Notice, {.capacity = 4096, .wake_at = 1024, .full_wait = 50ms});
  queue.Start();
  const auto began = std::chrono::steady_clock::now();
  int taken = 0;
  for (int i = 0; i < kLines; ++i) taken += queue.Push("line " + std::to_string(i) + "\n");
  // 50 ms for each of thousands of dropped lines would take minutes.
  EXPECT_LT(std::chrono::steady_clock::now() - began, 30s);
  ASSERT_LT(taken, kLines / 2);

  pipe.StartReading();
  ASSERT_TRUE(queue.Flush(10s));  // the lines that waited and the count
  ASSERT_TRUE(queue.Push("line " + std::to_string(kLines) + "\n"));
  ASSERT_TRUE(queue.Stop(10s));
  std::istringstream in(pipe.Received());
  const std::regex numbered(R"(line (\d+))"), notice(R"((\d+) log lines dropped)");
  int last = -1, lines = 0;
  std::uint64_t told = 0, dropped = 0;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, notice)) {
      ASSERT_EQ(told, 0u) << "two counts in a row";
      told = std::stoull(m[1]);
      dropped += told;
      continue;
    }
    ASSERT_TRUE(std::regex_match(line, m, numbered)) << line;
    const int index = std::stoi(m[1]);
    ASSERT_EQ(static_cast<std::uint64_t>(index - last - 1), told) << line;
    last = index;
    told = 0;
    ++lines;
  }
  EXPECT_EQ(last, kLines);
  EXPECT_EQ(lines, taken + 1);
  EXPECT_EQ(dropped, static_cast<std::uint64_t>(kLines - taken));
}

// A sink that takes, call by call, as many bytes as its script says (all of them for nullopt and
// once the script ends).
class ScriptedSink {
 public:
  explicit ScriptedSink(std::vector<std::optional<std::size_t>> script) : script_(script.begin(), script.end()) {}
  console::LineQueue::Sink sink() {
    return [this](std::string_view lines) {
      std::optional<std::size_t> take;
      if (!script_.empty()) {
        take = script_.front();
        script_.pop_front();
      }
      const std::size_t n = std::min(take.value_or(lines.size()), lines.size());
      text_.append(lines.substr(0, n));
      return n;
    };
  }
  const std::string& text() const { return text_; }

 private:
  std::deque<std::optional<std::size_t>> script_;
  std::string text_;
};

// The lines a failed write lost are counted in a line of their own ahead of the next lines that
// get through; a torn line is ended first; a count that fails to go out is told again, added up.
TEST(LineQueue, LinesTheSinkFailsToWriteAreCountedInTheNextWrite) {
  const std::optional<std::size_t> all;
  struct Case {
    const char* name;
    std::vector<std::optional<std::size_t>> script;
    std::vector<std::string> pushes;
    std::string text;
  };
  const Case cases[] = {
      {"a write fails", {0}, {"a\nb\n", "c\n"}, "2 log lines dropped\nc\n"},
      {"a line torn", {13}, {"first line\nsecond line\n", "next\n"}, "first line\nse\n1 log lines dropped\nnext\n"},
      {"the count fails too", {0, 0, 0}, {"a\n", "b\n", "c\n"}, "2 log lines dropped\nc\n"},
      {"the count torn", {0, 4, all, 0}, {"a\n", "b\n", "c\n", "d\n"}, "1 lo\n2 log lines dropped\nc\nd\n"},
      {"no failure", {}, {"a\n", "b\n"}, "a\nb\n"},
  };
  for (const auto& c : cases) {
    for (const bool started : {false, true}) {
      ScriptedSink out(c.script);
      console::LineQueue queue(out.sink(), Notice);
      if (started) queue.Start();
      for (const auto& lines : c.pushes) {
        ASSERT_TRUE(queue.Push(lines));
        ASSERT_TRUE(queue.Flush(10s));  // one write each
      }
      ASSERT_TRUE(queue.Stop(10s));
      EXPECT_EQ(out.text(), c.text) << c.name << (started ? ", started" : "");
    }
  }
}

}  // namespace
