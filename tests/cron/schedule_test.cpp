/*
 * Checks the parsing of cron specifications and the search for their next instant. Parse gives
 * either a schedule or an error with a message, and NextFire takes the schedule, an instant and a
 * default zone, and answers with the next instant or with nothing. Instants go in and come out as
 * UTC, whatever zone the fields are read in. Both tables are plain rows, so a new rule needs just
 * a new row.
 */
#include "cron/schedule.hpp"

#include <date/tz.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono;
using cron::TimePoint;

TimePoint At(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
  return date::sys_days{date::year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s};
}

// Cut to whole seconds because %T would otherwise print the fraction that the clock's finer ticks
// carry.
std::string Text(TimePoint t) { return date::format("%F %T", floor<seconds>(t)); }

struct NextCase {
  const char* spec;
  TimePoint after;
  // Empty when the specification can never fire, as with 30 February.
  std::optional<TimePoint> next;
};

// The service's own zone is UTC in every case.
TEST(CronNextFire, TableOfSpecificationsAndInstants) {
  const NextCase cases[] = {
      {"0 1 1 * *", At(2022, 1, 1, 0, 30), At(2022, 1, 1, 1, 0)},
      {"0 1 1 * *", At(2022, 1, 1, 1, 0), At(2022, 2, 1, 1, 0)},  // strictly after
      {"1 1 1 * *", At(2021, 12, 31, 23, 59, 59), At(2022, 1, 1, 1, 1)},
      {"0 0 31 * *", At(2024, 4, 1), At(2024, 5, 31)},  // April has no 31st
      {"0 0 29 2 *", At(2023, 3, 1), At(2024, 2, 29)},
      {"0 0 29 2 *", At(2024, 2, 29), At(2028, 2, 29)},
      {"0 0 30 2 *", At(2024, 1, 1), std::nullopt},
      {"59 23 31 12 *", At(2024, 12, 31, 23, 59), At(2025, 12, 31, 23, 59)},
      {"@every 1m", At(2024, 1, 1, 10, 0, 30), At(2024, 1, 1, 10, 1, 30)},
      {"@every 1h30m", At(2024, 1, 1), At(2024, 1, 1, 1, 30)},
      {"@daily", At(2024, 12, 31, 23, 59), At(2025, 1, 1)},
      {"@monthly", At(2024, 1, 31, 12), At(2024, 2, 1)},
      {"@weekly", At(2024, 1, 1), At(2024, 1, 7)},
      {"CRON_TZ=Asia/Shanghai 01 07 * * *", At(2024, 1, 1), At(2024, 1, 1, 23, 1)},
      {"CRON_TZ=Asia/Shanghai 01 07 * * *", At(2023, 12, 31, 22, 0), At(2023, 12, 31, 23, 1)},
      {"*/15 9-17 * * mon-fri", At(2024, 6, 7, 17, 50), At(2024, 6, 10, 9, 0)},  // Friday evening
      {"0,30 8 * * *", At(2024, 6, 7, 8, 10), At(2024, 6, 7, 8, 30)},
      {"30 2 * jan,JUL sun", At(2024, 1, 1), At(2024, 1, 7, 2, 30)},
      {"0 12 * * 7", At(2024, 1, 1), At(2024, 1, 7, 12)},  // 7 is Sunday too
      {"0 0 13 * 5", At(2024, 9, 1), At(2024, 9, 6)},      // both days restricted: either
      {"0 0 1-7 * 1", At(2024, 8, 31, 12), At(2024, 9, 1)},
      {"0 0 */10 * 5", At(2024, 9, 1), At(2024, 10, 11)},  // day of month starts with *: both
      {"5/20 * * * *", At(2024, 1, 1, 0, 26), At(2024, 1, 1, 0, 45)},
      // Clock changes: 02:30 does not exist on 10 March in New York (fires as the change ends,
      // 07:00 UTC); 01:30 of 3 November comes twice and fires once.
      {"CRON_TZ=America/New_York 30 2 * * *", At(2024, 3, 10, 5), At(2024, 3, 10, 7)},
      {"CRON_TZ=America/New_York 30 1 * * *", At(2024, 11, 3, 4), At(2024, 11, 3, 5, 30)},
      {"CRON_TZ=America/New_York 30 1 * * *", At(2024, 11, 3, 5, 30), At(2024, 11, 4, 6, 30)},
  };
  const date::time_zone* utc = date::locate_zone("Etc/UTC");
  for (const auto& c : cases) {
    auto schedule = cron::Parse(c.spec);
    ASSERT_TRUE(schedule.ok()) << c.spec << ": " << schedule.error().message;
    auto next = cron::NextFire(*schedule, c.after, utc);
    // Has to stop the test on a mismatch: the comparison below reads c.next after testing only
    // next.
    ASSERT_EQ(next.has_value(), c.next.has_value()) << c.spec;
    if (next) {
      EXPECT_EQ(Text(*next), Text(*c.next)) << c.spec << " after " << Text(c.after);
    }
  }
}

TEST(CronNextFire, FieldsWithoutZoneReadTheTimersZone) {
  auto schedule = cron::Parse("0 9 * * *");
  ASSERT_TRUE(schedule.ok());
  auto next = cron::NextFire(*schedule, At(2024, 1, 1), date::locate_zone("Asia/Shanghai"));
  // Nine o'clock in Shanghai, eight hours ahead of UTC, is 01:00 UTC.
  EXPECT_EQ(Text(*next), "2024-01-01 01:00:00");
}

TEST(CronParse, RefusesMalformedSpecificationsWithAReason) {
  // Each specification is paired with a piece of the message it must give, so the rest of the
  // wording is free to change. Some rows sit just past a limit: weekday 8 where 7 is still Sunday,
  // or 99999h, which is over eleven years. Six fields are refused too, as there is no field for
  // seconds.
  const std::pair<const char*, const char*> cases[] = {
      {"", "empty"},
      {"   ", "empty"},
      {"0 9 * *", "expected 5 fields"},
      {"0 0 * * * *", "expected 5 fields"},
      {"60 * * * *", "minute field"},
      {"* 24 * * *", "hour field"},
      {"0 0 0 * *", "day of month field"},
      {"0 0 * 13 *", "month field"},
      {"0 0 * * 8", "day of week field"},
      {"*/0 * * * *", "step"},
      {"*/x * * * *", "step"},
      {"5-1 * * * *", "range ends before"},
      {"-1 * * * *", "not a number"},
      {"a * * * *", "not a number"},
      {"0 0 * foo *", "not a number or name"},
      {"0 0 * * mon-", "not a number"},
      {"1,,2 * * * *", "empty list item"},
      {"@every", "@every <duration>"},
      {"@every 0s", "below one second"},
      {"@every 500ms", "below one second"},
      {"@every 1x", "unknown unit"},
      {"@every 10", "unknown unit"},
      {"@every m", "invalid duration"},
      {"@every 99999h", "ten years"},
      {"@everyday", "@every <duration>"},
      {"@reboot", "unknown descriptor"},
      {"CRON_TZ=Mars/Base 0 0 * * *", "unknown time zone"},
      {"CRON_TZ=Asia/Shanghai", "empty schedule"},
      {"CRON_TZ= 0 0 * * *", "missing time zone"},
  };
  for (const auto& [spec, reason] : cases) {
    auto parsed = cron::Parse(spec);
    ASSERT_FALSE(parsed.ok()) << spec;
    EXPECT_NE(parsed.error().message.find(reason), std::string::npos) << spec << ": " << parsed.error().message;
  }
  // Only the refusal of an overlong text counts here; the reason is left open.
  EXPECT_FALSE(cron::Parse(std::string(300, '*')).ok());
}

}  // namespace
