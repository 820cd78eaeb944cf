// The request deadline kept for the thread that serves a request.
#include "db_driver/deadline.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

using std::chrono::milliseconds;

// Checks the deadline that a RequestDeadline scope gives the thread it lives on. The first
// RequestDeadlineFrom with a positive limit fixes a time point, and later calls in the scope get
// the same one back, whatever their limit. Without a scope there is no deadline, which Passed
// reads as not passed and MillisecondsLeft as -1.
TEST(RequestDeadline, NoneOutsideARequest) {
  EXPECT_FALSE(db_driver::RequestDeadlineFrom(milliseconds(500)));
  EXPECT_FALSE(db_driver::Passed(std::nullopt));
  EXPECT_EQ(db_driver::MillisecondsLeft(std::nullopt), -1);
}

TEST(RequestDeadline, TheFirstOpenStartsItAndLaterOnesShareIt) {
  db_driver::RequestDeadline request;
  const auto before = db_driver::DeadlineClock::now();
  auto first = db_driver::RequestDeadlineFrom(milliseconds(500));
  ASSERT_TRUE(first);
  // The clock was read ahead of the call, so a deadline of now plus 500 ms cannot lie before this
  // sum.
  EXPECT_GE(*first, before + milliseconds(500));
  EXPECT_EQ(db_driver::RequestDeadlineFrom(milliseconds(5000)), first);  // another engine's limit: the same
  {
    db_driver::RequestDeadline inner;  // a nested scope changes nothing
    EXPECT_EQ(db_driver::RequestDeadlineFrom(milliseconds(500)), first);
  }
  EXPECT_EQ(db_driver::RequestDeadlineFrom(milliseconds(500)), first);
  const int left = db_driver::MillisecondsLeft(first);
  EXPECT_GT(left, 0);
  EXPECT_LE(left, 500);
}

// Given the request's arrival, the deadline counts from it, not from the first session.
TEST(RequestDeadline, CountsFromTheArrivalWhenGiven) {
  const auto arrived = db_driver::DeadlineClock::now() - milliseconds(400);
  db_driver::RequestDeadline request(arrived);
  EXPECT_EQ(db_driver::RequestDeadlineFrom(milliseconds(500)), arrived + milliseconds(500));
  // 400 of the 500 ms were gone before the scope opened, so at most 100 are left.
  EXPECT_LE(db_driver::MillisecondsLeft(db_driver::RequestDeadlineFrom(milliseconds(500))), 100);
  {
    db_driver::RequestDeadline inner(db_driver::DeadlineClock::now());  // a nested scope changes nothing
    EXPECT_EQ(db_driver::RequestDeadlineFrom(milliseconds(500)), arrived + milliseconds(500));
  }
}

TEST(RequestDeadline, EachRequestHasItsOwn) {
  db_driver::Deadline first;
  {
    db_driver::RequestDeadline request;
    first = db_driver::RequestDeadlineFrom(milliseconds(50));
  }
  std::this_thread::sleep_for(milliseconds(60));
  EXPECT_TRUE(db_driver::Passed(first));
  // An expired deadline gives 0 rather than a negative count, which keeps it apart from the -1 of
  // no deadline.
  EXPECT_EQ(db_driver::MillisecondsLeft(first), 0);
  db_driver::RequestDeadline next;
  auto second = db_driver::RequestDeadlineFrom(milliseconds(50));
  ASSERT_TRUE(second);
  EXPECT_FALSE(db_driver::Passed(second));
}

TEST(RequestDeadline, OtherThreadsAreNotInTheRequest) {
  db_driver::RequestDeadline request;
  ASSERT_TRUE(db_driver::RequestDeadlineFrom(milliseconds(500)));
  // Starts with a value, so the check below passes only if the other thread overwrote it with an
  // empty deadline.
  db_driver::Deadline seen = db_driver::DeadlineClock::now();
  std::thread([&] { seen = db_driver::RequestDeadlineFrom(milliseconds(500)); }).join();
  EXPECT_FALSE(seen);
}

TEST(RequestDeadline, ANonPositiveLimitSetsNone) {
  db_driver::RequestDeadline request;
  // A zero limit yields no deadline and leaves the scope unstarted, so the next call can still set
  // one.
  EXPECT_FALSE(db_driver::RequestDeadlineFrom(milliseconds(0)));
  EXPECT_TRUE(db_driver::RequestDeadlineFrom(milliseconds(500)));  // the first positive limit starts it
}

}  // namespace
