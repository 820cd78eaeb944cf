// The request deadline kept for the thread that serves a request.
#include "models/deadline.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

using std::chrono::milliseconds;

// With no scope alive there is no deadline: it never counts as passed, and the time left is -1,
// which keeps "no limit" apart from the 0 of a limit that is used up.
TEST(RequestDeadline, NoneOutsideARequest) {
  EXPECT_FALSE(models::RequestDeadlineFrom(milliseconds(500)));
  EXPECT_FALSE(models::Passed(std::nullopt));
  EXPECT_EQ(models::MillisecondsLeft(std::nullopt), -1);
}

TEST(RequestDeadline, TheFirstOpenStartsItAndLaterOnesShareIt) {
  models::RequestDeadline request;
  // Read before the deadline starts, so the deadline can't lie earlier than this plus 500 ms,
  // however slowly the test runs.
  const auto before = models::DeadlineClock::now();
  auto first = models::RequestDeadlineFrom(milliseconds(500));
  ASSERT_TRUE(first);
  EXPECT_GE(*first, before + milliseconds(500));
  EXPECT_EQ(models::RequestDeadlineFrom(milliseconds(5000)), first);  // another engine's limit: the same
  {
    models::RequestDeadline inner;  // a nested scope changes nothing
    EXPECT_EQ(models::RequestDeadlineFrom(milliseconds(500)), first);
  }
  // Asked again after the inner scope has ended, because its destructor must not clear the outer
  // request's deadline.
  EXPECT_EQ(models::RequestDeadlineFrom(milliseconds(500)), first);
  const int left = models::MillisecondsLeft(first);
  EXPECT_GT(left, 0);
  EXPECT_LE(left, 500);
}

// Given the request's arrival, the deadline counts from it, not from the first session.
TEST(RequestDeadline, CountsFromTheArrivalWhenGiven) {
  // An arrival 400 ms ago with a limit of 500 ms leaves at most 100 ms.
  const auto arrived = models::DeadlineClock::now() - milliseconds(400);
  models::RequestDeadline request(arrived);
  EXPECT_EQ(models::RequestDeadlineFrom(milliseconds(500)), arrived + milliseconds(500));
  EXPECT_LE(models::MillisecondsLeft(models::RequestDeadlineFrom(milliseconds(500))), 100);
  {
    models::RequestDeadline inner(models::DeadlineClock::now());  // a nested scope changes nothing
    EXPECT_EQ(models::RequestDeadlineFrom(milliseconds(500)), arrived + milliseconds(500));
  }
}

TEST(RequestDeadline, EachRequestHasItsOwn) {
  // Declared outside the scope so that the old deadline can still be examined after its request
  // has ended.
  models::Deadline first;
  {
    models::RequestDeadline request;
    first = models::RequestDeadlineFrom(milliseconds(50));
  }
  // Sleeps 10 ms beyond the 50 ms limit, so the first deadline has surely passed while the next
  // request on this thread starts afresh.
  std::this_thread::sleep_for(milliseconds(60));
  EXPECT_TRUE(models::Passed(first));
  EXPECT_EQ(models::MillisecondsLeft(first), 0);
  models::RequestDeadline next;
  auto second = models::RequestDeadlineFrom(milliseconds(50));
  ASSERT_TRUE(second);
  EXPECT_FALSE(models::Passed(second));
}

TEST(RequestDeadline, OtherThreadsAreNotInTheRequest) {
  models::RequestDeadline request;
  ASSERT_TRUE(models::RequestDeadlineFrom(milliseconds(500)));
  // Starts with a value, so the final check fails unless the thread really stored an empty
  // deadline.
  models::Deadline seen = models::DeadlineClock::now();
  std::thread([&] { seen = models::RequestDeadlineFrom(milliseconds(500)); }).join();
  EXPECT_FALSE(seen);
}

TEST(RequestDeadline, ANonPositiveLimitSetsNone) {
  models::RequestDeadline request;
  // A zero limit must neither return a deadline nor use up the request's one start.
  EXPECT_FALSE(models::RequestDeadlineFrom(milliseconds(0)));
  EXPECT_TRUE(models::RequestDeadlineFrom(milliseconds(500)));  // the first positive limit starts it
}

}  // namespace
