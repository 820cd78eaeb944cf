/*
 * Parses the schedule text of three messaging jobs and checks when each would next fire after one
 * fixed moment. Nothing is run or waited for: the start time and the zone are passed in, so the
 * results do not depend on the machine's clock or time zone.
 */
#include <date/tz.h>
#include <gtest/gtest.h>

#include <chrono>

#include "chat/cron_wxwork.hpp"
#include "cron/schedule.hpp"

namespace {

using std::chrono::hours;
using std::chrono::minutes;

date::sys_days Day(int y, unsigned m, unsigned d) { return date::sys_days{date::year{y} / m / d}; }

// The three jobs' schedules are accepted by the timer and fire when the messaging expects.
TEST(CronWXworkSchedules, FireAtTheirTimes) {
  const auto* utc = date::locate_zone("Etc/UTC");
  const auto* shanghai = date::locate_zone("Asia/Shanghai");
  const clocks::Clock::TimePoint start = Day(2026, 12, 16) + hours{3};  // 03:00 UTC, 11:00 in Shanghai
  struct Case {
    const char* spec;
    const date::time_zone* zone;
    // The first job runs by Shanghai time, eight hours ahead of UTC: 16:30 UTC on the 16th is
    // 00:30 there on the 17th. The other two are worked out in UTC, one minute after the start and
    // at 23:01 the same day.
    clocks::Clock::TimePoint expected;
  } cases[] = {
      {chat::kGetuseinforSchedule, shanghai, Day(2026, 12, 16) + hours{16} + minutes{30}},
      {chat::kGetMsgSchedule, utc, start + minutes{1}},
      {chat::kGetPartsInfoSchedule, utc, Day(2026, 12, 16) + hours{23} + minutes{1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    auto schedule = cron::Parse(c.spec);
    ASSERT_TRUE(schedule) << schedule.error().message;
    auto next = cron::NextFire(*schedule, start, c.zone);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->time_since_epoch().count(), c.expected.time_since_epoch().count());
  }
}

}  // namespace
