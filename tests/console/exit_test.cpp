// Ending the process at once: the status comes through, and in the address build a leak ends the
// process with the leak status after its report, although no exit handler runs.
#include "console/exit.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

#ifdef LEAK_CHECK_AT_EXIT
constexpr bool kLeakChecked = true;
#else
constexpr bool kLeakChecked = false;
#endif

// Leaves a block that nothing points to, then ends with `status`.
[[noreturn]] void LeakThenExit(int status) {
  char* volatile block = new char[4321];
  block[0] = 'x';
  block = nullptr;
  console::ExitAtOnce(status);
}

TEST(ExitAtOnce, EndsWithTheStatusAndFlushesTheStreams) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a process of its own, with no other test's memory
  for (int status : {0, 1, 3}) {
    EXPECT_EXIT(
        {
          std::setvbuf(stderr, nullptr, _IOFBF, 4096);  // out only when flushed
          std::fputs("buffered last words\n", stderr);
          console::ExitAtOnce(status);
        },
        ::testing::ExitedWithCode(status), "buffered last words")
        << status;
  }
}

TEST(ExitAtOnce, ALeakIsReportedAndEndsWithTheLeakStatusInTheAddressBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int status : {0, 1}) {
    if (kLeakChecked) {
      EXPECT_EXIT(LeakThenExit(status), ::testing::ExitedWithCode(console::kLeakedStatus),
                  "detected memory leaks(.|\n)*4321 byte")
          << status;
    } else {
      EXPECT_EXIT(LeakThenExit(status), ::testing::ExitedWithCode(status), "") << status;
    }
  }
}

}  // namespace
