// Standard output's and standard error's lines: a batch holds its thread's lines; handed over,
// lines leave by the writer threads in their order, and a descriptor that takes nothing holds up
// no caller.
#include "console/console.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A standard descriptor swapped for a non-blocking pipe while the test runs.
class StdPipe {
 public:
  explicit StdPipe(int fd) : fd_(fd) {
    std::fflush(nullptr);
    saved_ = ::dup(fd_);
    EXPECT_EQ(::pipe2(fds_, O_NONBLOCK), 0);
    ::dup2(fds_[1], fd_);
  }
  ~StdPipe() {
    ::dup2(saved_, fd_);
    ::close(saved_);
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  std::string Read() {
    char buf[4096];
    ssize_t n = ::read(fds_[0], buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  }
  // Reads onto the text until it holds `part` (generously long).
  void ReadUntil(std::string& text, std::string_view part) {
    char buf[65536];
    for (int idle = 0; text.find(part) == std::string::npos && idle < 10000;) {
      ssize_t n = ::read(fds_[0], buf, sizeof buf);
      if (n > 0) {
        text.append(buf, static_cast<std::size_t>(n));
        idle = 0;
      } else {
        ++idle;
        std::this_thread::sleep_for(1ms);
      }
    }
  }

 private:
  int fd_;
  int saved_ = -1;
  int fds_[2] = {-1, -1};
};

TEST(StdoutBatch, KeepsTheLinesOfItsThreadUntilTheOutermostEnds) {
  StdPipe out(STDOUT_FILENO);
  {
    console::StdoutBatch batch;
    console::WriteStdout("first\n");
    {
      console::StdoutBatch inner;
      console::WriteStdout("second\n");
    }
    EXPECT_EQ(out.Read(), "");
    std::thread([] { console::WriteStdout("other thread\n"); }).join();
    EXPECT_EQ(out.Read(), "other thread\n");
    console::WriteStdout("third\n");
  }
  EXPECT_EQ(out.Read(), "first\nsecond\nthird\n");
  console::WriteStdout("unbatched\n");
  EXPECT_EQ(out.Read(), "unbatched\n");
}

// Handed over, a batch's lines and lone lines go to the writer thread, each thread's in order.
TEST(StdoutBatch, HandedOverLinesLeaveByTheWriterInTheirOrder) {
  StdPipe out(STDOUT_FILENO);
  console::HandOverConsole();
  {
    console::StdoutBatch batch;
    console::WriteStdout("first\n");
    console::WriteStdout("second");
  }
  console::WriteStdout("lone\n");
  ASSERT_TRUE(console::FlushConsole(10s));
  EXPECT_EQ(out.Read(), "first\nsecond\nlone\n");
  console::WriteStdout("waiting\n");
  ASSERT_TRUE(console::TakeBackConsole(10s));
  console::WriteStdout("at once\n");
  EXPECT_EQ(out.Read(), "waiting\nat once\n");
}

TEST(Stderr, BeforeTheHandOverAndAfterTakingBackTheCallerWrites) {
  StdPipe err(STDERR_FILENO);
  console::WriteStderr("start-up failure");
  EXPECT_EQ(err.Read(), "start-up failure\n");
  console::HandOverConsole();
  console::WriteStderr("while handed over\n");
  ASSERT_TRUE(console::TakeBackConsole(10s));
  console::StdLog("after");
  EXPECT_TRUE(std::regex_match(err.Read(), std::regex(R"(while handed over\n\d{4}/\d{2}/\d{2} [\d:]{8} after\n)")));
}

// Nobody reads standard error: every caller goes on; once it is read again, a line tells how many
// were dropped, and that many are missing.
TEST(Stderr, APipeNobodyReadsHoldsUpNoCallerAndTheDropsAreToldOnceItDrains) {
  constexpr int kLines = 100000;
  StdPipe err(STDERR_FILENO);
  console::HandOverConsole();
  const std::string filler(60, 'x');
  for (int i = 0; i < kLines; ++i) console::WriteStderr("http: request failed " + filler);
  // The count comes with the lines that waited; after it there is room again.
  std::string text;
  err.ReadUntil(text, " log lines dropped\n");
  console::WriteStderr("readable again");
  err.ReadUntil(text, "\nreadable again\n");
  ASSERT_TRUE(console::TakeBackConsole(10s));
  ASSERT_TRUE(text.ends_with("\nreadable again\n"));
  std::uint64_t dropped = 0, written = 0;
  std::istringstream in(text);
  const std::regex notice(R"([\d/]{10} [\d:]{8} (\d+) log lines dropped)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (line == "http: request failed " + filler)
      ++written;
    else if (std::regex_match(line, m, notice))
      dropped += std::stoull(m[1]);
  }
  EXPECT_GT(dropped, 0u);
  EXPECT_EQ(dropped + written, static_cast<std::uint64_t>(kLines));
}

}  // namespace
