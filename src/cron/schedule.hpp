#pragma once
// Job schedules: five cron fields (minute, hour, day of month, month, day of week) with ranges,
// lists, steps and names, the descriptors "@yearly" … "@hourly", "@every <duration>", each
// optionally behind "CRON_TZ=<zone> ".
#include <bitset>
#include <chrono>
#include <optional>
#include <string_view>

#include "e/result.hpp"

namespace date {
class time_zone;
}

namespace cron {

using TimePoint = std::chrono::system_clock::time_point;

struct Fields {
  std::bitset<60> minute;
  std::bitset<24> hour;
  std::bitset<32> day_of_month;  // 1..31
  std::bitset<13> month;         // 1..12
  std::bitset<7> day_of_week;    // 0 (Sunday)..6
  // A day field written with a leading "*" or "?" does not restrict the day; when both day
  // fields restrict it, a day matching either one is taken.
  bool any_day_of_month = true;
  bool any_day_of_week = true;
};

struct Schedule {
  std::optional<Fields> fields;                  // set for field schedules
  std::chrono::system_clock::duration every{0};  // set for "@every" schedules
  const date::time_zone* zone = nullptr;         // the CRON_TZ zone; null: the timer's own
};

// Parses a schedule; the error text says what is wrong with it.
e::Result<Schedule> Parse(std::string_view spec);

// Parses the five fields alone.
e::Result<Fields> ParseFields(std::string_view text);

// Parses a duration such as "90s", "1m", "1h30m", "1.5h" (units h, m, s, ms, us, ns).
e::Result<std::chrono::system_clock::duration> ParseDuration(std::string_view text);

// The first fire time strictly after `after`, field schedules read in the schedule's zone or,
// without one, in `local`; none when the fields never match within five years (30 February).
std::optional<TimePoint> NextFire(const Schedule& schedule, TimePoint after, const date::time_zone* local);

}  // namespace cron
