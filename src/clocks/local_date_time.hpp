#pragma once
// A wall-clock date and time, as the database's DATE, DATETIME and TIMESTAMP columns hold it.

namespace clocks {

// A local time, without its zone.
struct LocalDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int microsecond = 0;
  bool operator==(const LocalDateTime&) const = default;
};

}  // namespace clocks
