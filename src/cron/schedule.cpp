/*
 * Turns schedule text into a Schedule and searches for its next fire time. Parse strips the
 * optional zone, and ParseBody sorts the rest into an interval, a descriptor or plain fields; a
 * descriptor is replaced by its fields and parsed again. NextFire walks local time forward from
 * the given instant, with DayMatches to judge days and Resolve to turn the chosen local minute
 * into an instant.
 */
#include "cron/schedule.hpp"

#include <date/tz.h>

#include <stdexcept>
#include <string>

#include "text/ascii.hpp"

namespace cron {
namespace {

using namespace std::chrono;

// Parse repeats this number in its error text; change both together.
constexpr std::size_t kMaxSpecLength = 256;
constexpr std::string_view kZonePrefix = "CRON_TZ=";

struct Descriptor {
  std::string_view name;
  std::string_view fields;
};

constexpr Descriptor kDescriptors[] = {
    {"@yearly", "0 0 1 1 *"}, {"@annually", "0 0 1 1 *"}, {"@monthly", "0 0 1 * *"}, {"@weekly", "0 0 * * 0"},
    {"@daily", "0 0 * * *"},  {"@midnight", "0 0 * * *"}, {"@hourly", "0 * * * *"},
};

e::Result<const date::time_zone*> FindZone(std::string_view name) {
  if (name.empty()) return e::Error{"missing time zone after CRON_TZ="};
  try {
    return date::locate_zone(name);
  } catch (const std::exception&) {
    return e::Error{"unknown time zone \"" + std::string(name) + "\""};
  }
}

e::Result<Schedule> ParseBody(std::string_view body) {
  Schedule schedule;
  if (body.starts_with("@every")) {
    std::string_view rest = body.substr(6);
    if (rest.empty() || (rest[0] != ' ' && rest[0] != '\t')) return e::Error{"expected \"@every <duration>\""};
    auto every = ParseDuration(text::TrimBlanks(rest));
    if (!every) return every.error();
    // Also keeps out zero, with which NextFire would return `after` itself and not a later time.
    if (*every < seconds{1}) return e::Error{"@every interval below one second: \"" + std::string(rest) + "\""};
    schedule.every = *every;
    return schedule;
  }
  if (body.starts_with('@')) {
    for (const auto& d : kDescriptors) {
      if (body == d.name) return ParseBody(d.fields);
    }
    return e::Error{"unknown descriptor \"" + std::string(body) + "\""};
  }
  auto fields = ParseFields(body);
  if (!fields) return fields.error();
  schedule.fields = *fields;
  return schedule;
}

bool DayMatches(const Fields& f, date::local_days day) {
  date::year_month_day ymd{day};
  bool dom = f.day_of_month[static_cast<unsigned>(ymd.day())];
  bool dow = f.day_of_week[date::weekday{day}.c_encoding()];
  if (f.any_day_of_month || f.any_day_of_week) return dom && dow;
  return dom || dow;
}

// The instant a matching local minute stands for, if it lies after `after`: a minute skipped by
// a forward clock change fires when the change ends, a repeated one at its first occurrence
// still ahead.
std::optional<TimePoint> Resolve(const date::time_zone& zone, date::local_time<minutes> t, TimePoint after) {
  auto info = zone.get_info(t);
  auto at = [&](seconds offset) { return TimePoint(date::sys_seconds{(t - offset).time_since_epoch()}); };
  TimePoint when;
  if (info.result == date::local_info::unique) {
    when = at(info.first.offset);
  } else if (info.result == date::local_info::nonexistent) {
    // With clocks going from 02:00 to 03:00, a job for 02:30 fires at the instant that reads
    // 03:00.
    when = info.first.end;
  } else {
    when = at(info.first.offset);
    // The first pass is behind when `after` already lies in the second one.
    if (when <= after) when = at(info.second.offset);
  }
  if (when > after) return when;
  return std::nullopt;
}

}  // namespace

e::Result<Schedule> Parse(std::string_view spec) {
  if (spec.size() > kMaxSpecLength) return e::Error{"schedule longer than 256 bytes"};
  std::string_view body = text::TrimBlanks(spec);
  const date::time_zone* zone = nullptr;
  if (body.starts_with(kZonePrefix)) {
    body.remove_prefix(kZonePrefix.size());
    auto blank = body.find_first_of(" \t");
    auto found = FindZone(body.substr(0, blank));
    if (!found) return found.error();
    zone = *found;
    body = blank == std::string_view::npos ? std::string_view() : text::TrimBlanks(body.substr(blank));
  }
  if (body.empty()) return e::Error{"empty schedule"};
  auto schedule = ParseBody(body);
  if (!schedule) return schedule.error();
  schedule->zone = zone;
  return schedule;
}

// For a field schedule without a zone of its own, `local` must not be null; Cron::Add checks this
// before it calls.
std::optional<TimePoint> NextFire(const Schedule& schedule, TimePoint after, const date::time_zone* local) {
  if (!schedule.fields) return after + schedule.every;
  const Fields& f = *schedule.fields;
  const date::time_zone& zone = schedule.zone ? *schedule.zone : *local;
  // The next whole minute: both 12:00:00 and 12:00:30 lead to 12:01, so the minute of `after` is
  // not tried again.
  auto t = floor<minutes>(zone.to_local(after)) + minutes{1};
  const auto limit = t + days{366 * 5};
  while (t < limit) {
    auto day = floor<days>(t);
    date::year_month_day ymd{day};
    if (!f.month[static_cast<unsigned>(ymd.month())]) {
      // Each jump lands on the start of the next month, day or hour, so no candidate is passed
      // over. Counting from day 1 keeps the date valid, which 31 January plus a month would not
      // be.
      t = date::local_days{date::year_month_day{ymd.year() / ymd.month() / 1} + date::months{1}};
      continue;
    }
    if (!DayMatches(f, day)) {
      t = day + days{1};
      continue;
    }
    auto hour = floor<hours>(t - day);
    if (!f.hour[static_cast<std::size_t>(hour.count())]) {
      t = day + hour + hours{1};
      continue;
    }
    auto minute = floor<minutes>(t - day - hour);
    if (f.minute[static_cast<std::size_t>(minute.count())]) {
      if (auto when = Resolve(zone, t, after)) return when;
    }
    t += minutes{1};
  }
  return std::nullopt;
}

}  // namespace cron
