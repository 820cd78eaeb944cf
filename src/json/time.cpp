#include "json/time.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace json {

namespace {

constexpr std::int64_t kSecondsPerHour = 3600;

std::int64_t FloorDiv(std::int64_t n, std::int64_t d) { return n / d - (n % d < 0 ? 1 : 0); }

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, month 1-12.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = FloorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The wall-clock time as seconds since 1970-01-01 00:00 of the same calendar; fields beyond
// their range carry over as mktime carries them.
std::int64_t WallSeconds(const models::LocalDateTime& t) {
  const std::int64_t months = std::int64_t{t.year} * 12 + (t.month - 1);
  const std::int64_t year = FloorDiv(months, 12);
  const int month = static_cast<int>(months - year * 12) + 1;
  const std::int64_t days = DaysFromCivil(year, month, 1) + (t.day - 1);
  return days * 86400 + std::int64_t{t.hour} * 3600 + std::int64_t{t.minute} * 60 + t.second;
}

// Seconds east of UTC at that wall-clock time as mktime finds it (0 when unknown).
long MktimeOffset(const models::LocalDateTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;
  tm.tm_wday = -1;
  std::mktime(&tm);
  return tm.tm_wday < 0 ? 0 : tm.tm_gmtoff;
}

// The zone's offset at a UTC instant.
bool OffsetAt(std::int64_t utc, long& offset) {
  if (utc < std::numeric_limits<std::time_t>::min() || utc > std::numeric_limits<std::time_t>::max()) return false;
  const auto when = static_cast<std::time_t>(utc);
  std::tm tm{};
  if (localtime_r(&when, &tm) == nullptr) return false;
  offset = tm.tm_gmtoff;
  return true;
}

constexpr std::int32_t kChanges = std::numeric_limits<std::int32_t>::min();

// The one offset that every wall-clock time of the span [start, start + length) has, or
// kChanges when the offset changes within it (a daylight-saving change). The span passes when
// its first and its last second, read back through an offset, show that offset; no zone
// changes its offset twice within a day, so nothing can hide between the two.
std::int32_t SpanOffset(std::int64_t start, std::int64_t length, long& guess) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    long first, last;
    if (!OffsetAt(start - guess, first) || !OffsetAt(start + length - 1 - guess, last)) return kChanges;
    if (first != last) return kChanges;
    if (first == guess) return static_cast<std::int32_t>(guess);
    guess = first;
  }
  return kChanges;
}

// Offsets of recently seen wall-clock days, and of the hours of days in which the offset
// changes, for one thread and one value of TZ. Times in an hour in which it changes go to
// mktime each.
class OffsetCache {
 public:
  long Offset(const models::LocalDateTime& t) {
    FollowZone();
    const std::int64_t wall = WallSeconds(t);
    const std::int32_t day = Lookup(days_, FloorDiv(wall, kSecondsPerDay), kSecondsPerDay);
    if (day != kChanges) return day;
    const std::int32_t hour = Lookup(hours_, FloorDiv(wall, kSecondsPerHour), kSecondsPerHour);
    return hour != kChanges ? hour : MktimeOffset(t);
  }

 private:
  static constexpr std::int64_t kSecondsPerDay = 86400;

  struct Slot {
    std::int64_t span = kEmpty;  // the span's number, counted from 1970
    std::int32_t offset = 0;     // or kChanges
  };
  static constexpr std::int64_t kEmpty = std::numeric_limits<std::int64_t>::min();

  template <std::size_t N>
  std::int32_t Lookup(std::array<Slot, N>& slots, std::int64_t span, std::int64_t length) {
    Slot& slot = slots[static_cast<std::uint64_t>(span) % N];
    if (slot.span != span) slot = {span, SpanOffset(span * length, length, guess_)};
    return slot.offset;
  }

  // A changed TZ is read again (as mktime would) and empties the cache.
  void FollowZone() {
    const char* tz = std::getenv("TZ");
    if (ready_ && (tz != nullptr) == tz_set_ && (tz == nullptr || tz_ == tz)) return;
    tzset();
    ready_ = true;
    tz_set_ = tz != nullptr;
    tz_ = tz != nullptr ? tz : "";
    days_.fill(Slot{});
    hours_.fill(Slot{});
    guess_ = 0;
    OffsetAt(0, guess_);
  }

  bool ready_ = false;
  bool tz_set_ = false;
  std::string tz_;
  long guess_ = 0;  // where the next search starts: the offset found last
  std::array<Slot, 1024> days_{};
  std::array<Slot, 64> hours_{};
};

thread_local OffsetCache offsets;

char* PutDigits(char* p, unsigned v, int width) {
  for (int i = width - 1; i >= 0; --i, v /= 10) p[i] = static_cast<char>('0' + v % 10);
  return p + width;
}

// "YYYY-MM-DDThh:mm:ss" (as printf "%04d-%02d-%02dT%02d:%02d:%02d" writes it).
void AppendWallClock(std::string& out, const models::LocalDateTime& t) {
  auto two = [](int v) { return v >= 0 && v <= 99; };
  char buf[80];
  if (t.year >= 0 && t.year <= 9999 && two(t.month) && two(t.day) && two(t.hour) && two(t.minute) && two(t.second)) {
    char* p = PutDigits(buf, t.year, 4);
    *p++ = '-';
    p = PutDigits(p, t.month, 2);
    *p++ = '-';
    p = PutDigits(p, t.day, 2);
    *p++ = 'T';
    p = PutDigits(p, t.hour, 2);
    *p++ = ':';
    p = PutDigits(p, t.minute, 2);
    *p++ = ':';
    p = PutDigits(p, t.second, 2);
    out.append(buf, p);
    return;
  }
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                        t.second);
  out.append(buf, n);
}

void AppendFraction(std::string& out, int microsecond) {
  if (microsecond <= 0) return;
  char buf[8];
  char* end = PutDigits(buf, microsecond % 1000000, 6);
  while (end > buf && end[-1] == '0') --end;
  out += '.';
  out.append(buf, end);
}

void AppendOffset(std::string& out, long offset) {
  if (offset == 0) {
    out += 'Z';
    return;
  }
  const long minutes = std::labs(offset) / 60;
  char buf[24];
  if (minutes / 60 > 99) {
    int n = std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    out.append(buf, n);
    return;
  }
  buf[0] = offset < 0 ? '-' : '+';
  PutDigits(buf + 1, minutes / 60, 2);
  buf[3] = ':';
  PutDigits(buf + 4, minutes % 60, 2);
  out.append(buf, 6);
}

}  // namespace

void AppendRfc3339(std::string& out, const models::LocalDateTime& t) {
  AppendWallClock(out, t);
  AppendFraction(out, t.microsecond);
  AppendOffset(out, offsets.Offset(t));
}

std::string FormatRfc3339(const models::LocalDateTime& t) {
  std::string out;
  out.reserve(32);
  AppendRfc3339(out, t);
  return out;
}

}  // namespace json
