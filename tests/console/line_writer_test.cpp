// Lines written from many threads at once reach the descriptor whole, each once, in each thread's
// order: lines longer than a pipe writes at once included. A batch holds its thread's lines.
#include "console/line_writer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "console/console.hpp"
#include "console/thread_lines.hpp"

namespace {

constexpr std::size_t kLong = 20000;  // more than a pipe takes at once

TEST(LineWriter, LinesFromManyThreadsStayWholeAndInOrder) {
  constexpr int kThreads = 8, kLines = 2000;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string received;
  std::thread reader([&] {
    char buf[65536];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) received.append(buf, static_cast<std::size_t>(n));
  });
  {
    logging::LineWriter writer(fds[1]);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&writer, t] {
        for (int i = 0; i < kLines; ++i) writer.Write(thread_lines::Line(t, i, kLong));
      });
    for (auto& th : threads) th.join();
  }
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);

  thread_lines::ExpectEachThreadsLines(received, kThreads, kLines, kLong);
}

}  // namespace

namespace {

// Standard output swapped for a non-blocking pipe while the test runs.
class StdoutPipe {
 public:
  StdoutPipe() {
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    EXPECT_EQ(::pipe2(fds_, O_NONBLOCK), 0);
    ::dup2(fds_[1], STDOUT_FILENO);
  }
  ~StdoutPipe() {
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  std::string Read() {
    char buf[4096];
    ssize_t n = ::read(fds_[0], buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  }

 private:
  int saved_ = -1;
  int fds_[2] = {-1, -1};
};

TEST(StdoutBatch, KeepsTheLinesOfItsThreadUntilTheOutermostEnds) {
  StdoutPipe out;
  {
    logging::StdoutBatch batch;
    logging::WriteStdout("first\n");
    {
      logging::StdoutBatch inner;
      logging::WriteStdout("second\n");
    }
    EXPECT_EQ(out.Read(), "");
    std::thread([] { logging::WriteStdout("other thread\n"); }).join();
    EXPECT_EQ(out.Read(), "other thread\n");
    logging::WriteStdout("third\n");
  }
  EXPECT_EQ(out.Read(), "first\nsecond\nthird\n");
  logging::WriteStdout("unbatched\n");
  EXPECT_EQ(out.Read(), "unbatched\n");
}

// Handed over, a batch's lines and lone lines go to the writer thread, each thread's in order.
TEST(StdoutBatch, HandedOverLinesLeaveByTheWriterInTheirOrder) {
  StdoutPipe out;
  logging::HandOverStdout();
  {
    logging::StdoutBatch batch;
    logging::WriteStdout("first\n");
    logging::WriteStdout("second");
  }
  logging::WriteStdout("lone\n");
  ASSERT_TRUE(logging::FlushStdout(std::chrono::seconds(10)));
  EXPECT_EQ(out.Read(), "first\nsecond\nlone\n");
  logging::WriteStdout("waiting\n");
  ASSERT_TRUE(logging::TakeBackStdout(std::chrono::seconds(10)));
  logging::WriteStdout("at once\n");
  EXPECT_EQ(out.Read(), "waiting\nat once\n");
}

}  // namespace
