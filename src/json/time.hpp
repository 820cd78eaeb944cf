#pragma once
// Date-times as JSON text.
#include <cstddef>
#include <ctime>
#include <string>

#include "clocks/local_date_time.hpp"

namespace json {

// RFC 3339 text of a local date-time: "2021-03-05T14:07:09+08:00", with a fraction only when the
// microseconds are not zero ("...09.5+08:00", trailing zeros dropped), and the offset that the
// local zone (TZ) has at that wall-clock time, "Z" when it is zero. Around a daylight-saving
// change, a time that the zone skips takes the offset mktime gives it, one that it shows twice
// either of its offsets. Offsets are kept per thread and wall-clock day (hour, on a day of a
// change); a change of TZ is followed at the next call, one of the system zone within two seconds.
std::string FormatRfc3339(const clocks::LocalDateTime& t);

// The wall-clock fields of a local date-time, ready for mktime (DST left to the zone).
std::tm ToTm(const clocks::LocalDateTime& t);

// localtime of mktime of a local date-time, with its offset and zone abbreviation, without a
// look at the zone file per call: offsets come from the cache above, mktime runs only in an hour
// in which the offset changes.
std::tm LocalTmOf(const clocks::LocalDateTime& t);

// FormatRfc3339 for many date-times in a row (a page of rows) on one thread: TZ is looked at
// once, when the object is made, instead of at each time.
class LocalTimes {
 public:
  // Room that Put needs at most.
  static constexpr std::size_t kRoom = 128;
  LocalTimes();
  std::string Format(const clocks::LocalDateTime& t) const;
  // Writes the text of Format at p; the end of what it wrote.
  char* Put(char* p, const clocks::LocalDateTime& t) const;
};

}  // namespace json
