// Standard output's and standard error's lines: a batch holds its thread's lines; handed over,
// lines leave by the writer threads in their order, and a descriptor that takes nothing holds up
// no caller.
#include "console/console.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "support/std_pipe.hpp"

namespace {

using namespace std::chrono_literals;

using testsupport::StdPipe;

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
