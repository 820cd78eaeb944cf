#include "json/time.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "clocks/local_time.hpp"

namespace json {

std::tm ToTm(const clocks::LocalDateTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;
  return tm;
}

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
std::int64_t WallSeconds(const clocks::LocalDateTime& t) {
  const std::int64_t months = std::int64_t{t.year} * 12 + (t.month - 1);
  const std::int64_t year = FloorDiv(months, 12);
  const int month = static_cast<int>(months - year * 12) + 1;
  const std::int64_t days = DaysFromCivil(year, month, 1) + (t.day - 1);
  return days * 86400 + std::int64_t{t.hour} * 3600 + std::int64_t{t.minute} * 60 + t.second;
}

// Seconds east of UTC at that wall-clock time as mktime finds it (0 when unknown).
long MktimeOffset(const clocks::LocalDateTime& t) {
  std::tm tm = ToTm(t);
  tm.tm_wday = -1;
  std::mktime(&tm);
  return tm.tm_wday < 0 ? 0 : tm.tm_gmtoff;
}

// The zone's offset at a UTC instant.
bool OffsetAt(std::int64_t utc, long& offset) {
  if (utc < std::numeric_limits<std::time_t>::min() || utc > std::numeric_limits<std::time_t>::max()) return false;
  auto tm = clocks::LocalTmAt(static_cast<std::time_t>(utc));
  if (!tm) return false;
  offset = tm->tm_gmtoff;
  return true;
}

constexpr std::int32_t kChanges = std::numeric_limits<std::int32_t>::min();

// The one offset that every wall-clock time of the span [start, start + length) has, or
// kChanges when the offset changes within it (a daylight-saving change). The span passes when
// its first and its last second, read back through an offset, show that offset; no zone
// changes its offset twice within a day (the closest changes in the zone data are four days
// apart), so nothing can hide between the two.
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
  long Offset(const clocks::LocalDateTime& t) {
    const std::int32_t known = Known(WallSeconds(t));
    return known != kChanges ? known : MktimeOffset(t);
  }

  // The offset of the day or hour of that wall-clock time when it holds for all of it; kChanges
  // in an hour in which it changes.
  std::int32_t Known(std::int64_t wall) {
    const std::int32_t day = Lookup(days_, FloorDiv(wall, kSecondsPerDay), kSecondsPerDay);
    if (day != kChanges) return day;
    return Lookup(hours_, FloorDiv(wall, kSecondsPerHour), kSecondsPerHour);
  }

  // A changed TZ is read again (as mktime would) and empties the cache. Without TZ the system's
  // zone file is looked at again once a second by one thread of the process, and every thread's
  // cache is emptied once a second, so that a change of it is followed within two seconds.
  void FollowZone() {
    const char* tz = std::getenv("TZ");
    const bool same = ready_ && (tz != nullptr) == tz_set_ && (tz == nullptr || tz_ == tz);
    const std::int64_t now = CoarseSeconds();
    if (same && (tz != nullptr || now == read_at_)) return;
    if (same)
      ReadSystemZoneOnceIn(now);
    else
      tzset();
    ready_ = true;
    tz_set_ = tz != nullptr;
    tz_ = tz != nullptr ? tz : "";
    read_at_ = now;
    days_.fill(Slot{});
    hours_.fill(Slot{});
    guess_ = 0;
    OffsetAt(0, guess_);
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

  static void ReadSystemZoneOnceIn(std::int64_t second) {
    static std::atomic<std::int64_t> read_in{-1};
    std::int64_t last = read_in.load(std::memory_order_relaxed);
    if (last != second && read_in.compare_exchange_strong(last, second)) tzset();
  }

  static std::int64_t CoarseSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now.tv_sec;
  }

  bool ready_ = false;
  bool tz_set_ = false;
  std::int64_t read_at_ = 0;  // when the zone was last read
  std::string tz_;
  long guess_ = 0;  // where the next search starts: the offset found last
  std::array<Slot, 1024> days_{};
  std::array<Slot, 64> hours_{};
};

thread_local OffsetCache offsets;

constexpr std::array<char, 200> kPairs = [] {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i)
    t[2 * i] = static_cast<char>('0' + i / 10), t[2 * i + 1] = static_cast<char>('0' + i % 10);
  return t;
}();

// Two digits of v (0-99).
char* PutPair(char* p, unsigned v) {
  p[0] = kPairs[2 * v];
  p[1] = kPairs[2 * v + 1];
  return p + 2;
}

// "YYYY-MM-DDThh:mm:ss" (as printf "%04d-%02d-%02dT%02d:%02d:%02d" writes it).
char* PutWallClock(char* p, const clocks::LocalDateTime& t) {
  auto two = [](int v) { return v >= 0 && v <= 99; };
  if (t.year < 0 || t.year > 9999 || !two(t.month) || !two(t.day) || !two(t.hour) || !two(t.minute) || !two(t.second))
    return p +
           std::snprintf(p, 96, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  p = PutPair(p, t.year / 100);
  p = PutPair(p, t.year % 100);
  *p++ = '-';
  p = PutPair(p, t.month);
  *p++ = '-';
  p = PutPair(p, t.day);
  *p++ = 'T';
  p = PutPair(p, t.hour);
  *p++ = ':';
  p = PutPair(p, t.minute);
  *p++ = ':';
  return PutPair(p, t.second);
}

// ".5" for 500000 microseconds: six digits less their trailing zeros; nothing for none.
char* PutFraction(char* p, int microsecond) {
  if (microsecond <= 0) return p;
  const int v = microsecond % 1000000;
  *p++ = '.';
  char* digits = p;
  p = PutPair(p, v / 10000);
  p = PutPair(p, v / 100 % 100);
  p = PutPair(p, v % 100);
  while (p > digits && p[-1] == '0') --p;
  return p;
}

char* PutOffset(char* p, long offset) {
  if (offset == 0) {
    *p++ = 'Z';
    return p;
  }
  const long minutes = std::labs(offset) / 60;
  const char sign = offset < 0 ? '-' : '+';
  if (minutes / 60 > 99) return p + std::snprintf(p, 24, "%c%02ld:%02ld", sign, minutes / 60, minutes % 60);
  *p++ = sign;
  p = PutPair(p, static_cast<unsigned>(minutes / 60));
  *p++ = ':';
  return PutPair(p, static_cast<unsigned>(minutes % 60));
}

char* PutRfc3339(char* p, const clocks::LocalDateTime& t, long offset) {
  return PutOffset(PutFraction(PutWallClock(p, t), t.microsecond), offset);
}

}  // namespace

LocalTimes::LocalTimes() { offsets.FollowZone(); }

// kRoom holds the longest text, fields far out of range included.
char* LocalTimes::Put(char* p, const clocks::LocalDateTime& t) const { return PutRfc3339(p, t, offsets.Offset(t)); }

std::string LocalTimes::Format(const clocks::LocalDateTime& t) const {
  char buf[kRoom];
  return std::string(buf, Put(buf, t));
}

std::string FormatRfc3339(const clocks::LocalDateTime& t) { return LocalTimes().Format(t); }

std::tm LocalTmOf(const clocks::LocalDateTime& t) {
  offsets.FollowZone();
  const std::int64_t wall = WallSeconds(t);
  const std::int32_t known = offsets.Known(wall);
  const std::int64_t utc = wall - known;
  if (known == kChanges || utc < std::numeric_limits<std::time_t>::min() ||
      utc > std::numeric_limits<std::time_t>::max()) {
    std::tm tm = ToTm(t);
    return clocks::LocalTmAt(std::mktime(&tm)).value_or(std::tm{});
  }
  return clocks::LocalTmAt(static_cast<std::time_t>(utc)).value_or(std::tm{});
}

}  // namespace json
