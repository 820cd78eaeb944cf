/*
 * Exercises a cron timer against a fake clock that starts one minute before February. The first
 * three tests call RunDue with an instant of their own and check how many jobs it started. Drain
 * has to come before the counters are read, because the jobs write by reference to locals of the
 * test. The last test starts the timer's own thread instead, moves the clock and wakes it.
 */
#include "cron/cron.hpp"

#include <date/tz.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono;

const clocks::Clock::TimePoint kStart = date::sys_days{date::year{2024} / 1 / 31} + hours{23} + minutes{59};

class CronTest : public ::testing::Test {
 protected:
  // Declared before cron_, which is built from it and reads it later: the last test moves this
  // clock and expects the timer to notice.
  clocks::FakeClock clock_{kStart};
  cron::Cron cron_{clock_, 2, date::locate_zone("Etc/UTC")};
};

TEST_F(CronTest, StartsDueJobsAndPlansTheirNextTime) {
  std::atomic<int> minutely = 0;
  std::atomic<int> monthly = 0;
  ASSERT_FALSE(cron_.Add("@every 1m", "minutely", [&] { ++minutely; }));
  ASSERT_FALSE(cron_.Add("0 0 1 * *", "monthly", [&] { ++monthly; }));
  EXPECT_EQ(cron_.NextDue(), kStart + minutes{1});

  EXPECT_EQ(cron_.RunDue(kStart + seconds{59}), 0u);
  EXPECT_EQ(cron_.RunDue(kStart + minutes{1}), 2u);  // 1 February 00:00
  cron_.Drain();
  EXPECT_EQ(minutely, 1);
  EXPECT_EQ(monthly, 1);
  EXPECT_EQ(cron_.RunDue(kStart + minutes{1}), 0u);  // nothing twice for one instant

  // A clock that jumps ten minutes runs the job once, not ten times.
  EXPECT_EQ(cron_.RunDue(kStart + minutes{11}), 1u);
  cron_.Drain();
  EXPECT_EQ(minutely, 2);
  EXPECT_EQ(monthly, 1);
  // The next time is planned from the instant of the late run, not from the missed ones: 00:10
  // plus one minute is 00:11.
  EXPECT_EQ(cron_.NextDue(), kStart + minutes{12});
}

TEST_F(CronTest, AThrowingJobDoesNotStopTheTimer) {
  std::atomic<int> runs = 0;
  std::atomic<int> others = 0;
  ASSERT_FALSE(cron_.Add("* * * * *", "failing", [&] {
    ++runs;
    throw std::runtime_error("broken");
  }));
  ASSERT_FALSE(cron_.Add("* * * * *", "other", [&] { ++others; }));
  for (int minute = 1; minute <= 3; ++minute) {
    EXPECT_EQ(cron_.RunDue(kStart + minutes{minute}), 2u);
    cron_.Drain();
  }
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(others, 3);
}

TEST_F(CronTest, AMalformedSpecificationIsRefusedAndLeftOut) {
  auto refused = cron_.Add("61 * * * *", "bad", [] {});
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->message.find("minute field"), std::string::npos) << refused->message;
  EXPECT_FALSE(cron_.NextDue());
  EXPECT_EQ(cron_.RunDue(kStart + hours{24 * 400}), 0u);
}

TEST_F(CronTest, SchedulerThreadRunsWhatTheMovedClockMadeDue) {
  std::atomic<int> runs = 0;
  ASSERT_FALSE(cron_.Add("CRON_TZ=Asia/Shanghai 0 8 * * *", "morning", [&] { ++runs; }));
  cron_.Start();
  cron_.Start();
  clock_.Set(date::sys_days{date::year{2024} / 2 / 1});  // 08:00 in Shanghai
  cron_.Wake();
  // Polls for up to five seconds (500 times 10 ms), so a job that never starts fails the test
  // instead of hanging it.
  for (int i = 0; i < 500 && runs == 0; ++i) std::this_thread::sleep_for(milliseconds(10));
  EXPECT_EQ(runs, 1);
  cron_.Drain();
  EXPECT_EQ(cron_.NextDue(), date::sys_days{date::year{2024} / 2 / 2});
}

}  // namespace
