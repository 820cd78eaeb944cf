// The job timer's schedules: a schedule that parses fires strictly after its start, at a minute
// its fields allow in its zone (or at the end of a clock change that skipped that minute), and
// again strictly after that; "@every" adds its interval, one second to ten years.
// Input: the schedule text. Times are read from a fixed start just before a clock change, with a
// local zone that has them.
#include <date/tz.h>

#include <chrono>

#include "check.hpp"
#include "cron/schedule.hpp"
#include "input.hpp"

namespace {

using namespace std::chrono;
using cron::TimePoint;

const date::time_zone* Local() {
  static const date::time_zone* zone = date::locate_zone("Europe/Berlin");
  return zone;
}

// 2026-03-29 00:30:15 UTC: Berlin skips 02:00-03:00 local half an hour later.
const TimePoint kStart = date::sys_days{date::year{2026} / 3 / 29} + minutes{30} + seconds{15};

bool FieldsAllow(const cron::Fields& f, const date::time_zone& zone, TimePoint when) {
  auto local = floor<minutes>(zone.to_local(when));
  auto day = floor<date::days>(local);
  date::year_month_day ymd{day};
  auto hm = date::hh_mm_ss<minutes>(local - day);
  bool dom = f.day_of_month[static_cast<unsigned>(ymd.day())];
  bool dow = f.day_of_week[date::weekday{day}.c_encoding()];
  bool day_ok = (f.any_day_of_month || f.any_day_of_week) ? dom && dow : dom || dow;
  return day_ok && f.month[static_cast<unsigned>(ymd.month())] &&
         f.hour[static_cast<std::size_t>(hm.hours().count())] &&
         f.minute[static_cast<std::size_t>(hm.minutes().count())];
}

// A fire time at the start of a zone period: where a skipped minute is moved to.
bool AtClockChange(const date::time_zone& zone, TimePoint when) {
  return zone.get_info(floor<seconds>(when)).begin == when;
}

void CheckFire(const cron::Schedule& s, TimePoint after, TimePoint when) {
  FUZZ_CHECK(when > after);
  const date::time_zone& zone = s.zone ? *s.zone : *Local();
  FUZZ_CHECK(floor<minutes>(when) == when);
  FUZZ_CHECK(FieldsAllow(*s.fields, zone, when) || AtClockChange(zone, when));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view spec = fuzz::AsText(data, size);
  auto parsed = cron::Parse(spec);
  if (!parsed) {
    FUZZ_CHECK(!parsed.error().message.empty());
    return 0;
  }
  const cron::Schedule& s = *parsed;
  FUZZ_CHECK(spec.size() <= 256);
  if (!s.fields) {
    FUZZ_CHECK(s.every >= seconds{1} && s.every <= date::days{3660});
    auto next = cron::NextFire(s, kStart, Local());
    FUZZ_CHECK(next && *next == kStart + s.every);
    return 0;
  }
  FUZZ_CHECK(s.fields->minute.any() && s.fields->hour.any() && s.fields->month.any());
  auto first = cron::NextFire(s, kStart, Local());
  if (!first) return 0;
  CheckFire(s, kStart, *first);
  if (auto second = cron::NextFire(s, *first, Local())) CheckFire(s, *first, *second);
  return 0;
}
