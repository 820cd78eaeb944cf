#pragma once
// Noon of a local day, in the process's zone: a time for a fake clock that no zone offset moves to
// another day.
#include <chrono>
#include <ctime>

#include "clocks/clock.hpp"

namespace testsupport {

inline clocks::Clock::TimePoint LocalNoon(int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

}  // namespace testsupport
