/*
 * Checks how moments become local calendar fields and text. Each test sets its zone with a
 * ZoneGuard before converting, so the expected values do not depend on the zone of the machine.
 */
#include "clocks/local_time.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "support/zone_guard.hpp"

namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;
using std::chrono::sys_days;
using std::chrono::year;

using testzone::ZoneGuard;

TEST(LocalTime, FollowsTheZoneAndItsDaylightSaving) {
  // 16:30 UTC is 00:30 of the next day in Shanghai (+08:00), so day and hour both show the zone.
  const clocks::Clock::TimePoint evening = sys_days{year{2021} / 5 / 9} + hours{16} + minutes{30};
  const clocks::Clock::TimePoint change = sys_days{year{2021} / 3 / 28} + hours{1};  // Berlin goes to +02:00
  {
    ZoneGuard zone("Asia/Shanghai");
    EXPECT_EQ(clocks::LocalDayText(evening), "2021-05-10");
    EXPECT_EQ(clocks::LocalTm(evening).tm_hour, 0);
  }
  {
    ZoneGuard zone("UTC");
    EXPECT_EQ(clocks::LocalDayText(evening), "2021-05-09");
  }
  ZoneGuard zone("Europe/Berlin");
  EXPECT_EQ(clocks::LocalText(change - seconds{1}, "%F %T %z %Z"), "2021-03-28 01:59:59 +0100 CET");
  EXPECT_EQ(clocks::LocalText(change, "%F %T %z %Z"), "2021-03-28 03:00:00 +0200 CEST");
  EXPECT_EQ(clocks::LocalTm(change).tm_isdst, 1);
}

TEST(LocalTime, DropsTheFractionTowardNineteenSeventy) {
  ZoneGuard zone("UTC");
  const clocks::Clock::TimePoint epoch{};
  EXPECT_EQ(clocks::LocalText(epoch + milliseconds{999}, "%F %T"), "1970-01-01 00:00:00");
  // Flooring would give 23:59:59 here; cutting the fraction turns -0.5 s into 0 and -1.5 s into
  // -1.
  EXPECT_EQ(clocks::LocalText(epoch - milliseconds{500}, "%F %T"), "1970-01-01 00:00:00");
  EXPECT_EQ(clocks::LocalText(epoch - milliseconds{1500}, "%F %T"), "1969-12-31 23:59:59");
}

TEST(LocalTime, LimitsAreNothingOrEmpty) {
  ZoneGuard zone("UTC");
  // The year of this moment does not fit the int tm_year.
  EXPECT_EQ(clocks::LocalTmAt(std::numeric_limits<std::time_t>::max()), std::nullopt);
  ASSERT_TRUE(clocks::LocalTmAt(0));
  EXPECT_EQ(clocks::LocalTmAt(0)->tm_year, 70);
  // 63 characters are the longest text returned; one more gives an empty string.
  EXPECT_EQ(clocks::LocalText(clocks::Clock::TimePoint{}, std::string(64, 'x').c_str()), "");
  EXPECT_EQ(clocks::LocalText(clocks::Clock::TimePoint{}, std::string(63, 'x').c_str()), std::string(63, 'x'));
}

}  // namespace
