/*
 * Captures the console through GoogleTest's internal hooks and, when the count of failed
 * assertions has grown between construction and Take, prints the captured text again.
 */
#include "support/console_capture.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace testsupport {
namespace {

// The failures the running test reported so far (0 outside a test).
int FailuresSoFar() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!test) return 0;
  const ::testing::TestResult& result = *test->result();
  int failed = 0;
  for (int i = 0; i < result.total_part_count(); ++i) failed += result.GetTestPartResult(i).failed() ? 1 : 0;
  return failed;
}

}  // namespace

ConsoleCapture::ConsoleCapture(bool err_too) : err_too_(err_too), failures_before_(FailuresSoFar()) {
  ::testing::internal::CaptureStdout();
  if (err_too_) ::testing::internal::CaptureStderr();
}

ConsoleCapture::~ConsoleCapture() { Take(); }

ConsoleText ConsoleCapture::Take() {
  if (!running_) return {};
  // Cleared first, so the destructor's call after an explicit Take returns at once instead of
  // ending the capture twice.
  running_ = false;
  // Ending the capture puts the real streams back, so it must come before the printing below.
  ConsoleText text{::testing::internal::GetCapturedStdout(), err_too_ ? ::testing::internal::GetCapturedStderr() : ""};
  if (FailuresSoFar() > failures_before_) {
    const std::string shown =
        "--- console captured while the test failed ---\n" + text.out + text.err + "--- end of captured console ---\n";
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::fflush(stdout);
  }
  return text;
}

}  // namespace testsupport
