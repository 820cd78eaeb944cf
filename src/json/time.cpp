#include "json/time.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace json {

namespace {

// Seconds east of UTC that the local zone has at this wall-clock time (0 when unknown).
long LocalOffset(const models::LocalDateTime& t) {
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

void AppendFraction(std::string& out, int microsecond) {
  if (microsecond <= 0) return;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%06d", microsecond % 1000000);
  std::string digits(buf);
  digits.erase(digits.find_last_not_of('0') + 1);
  out += '.';
  out += digits;
}

void AppendOffset(std::string& out, long offset) {
  if (offset == 0) {
    out += 'Z';
    return;
  }
  long minutes = std::labs(offset) / 60;
  char buf[24];
  std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  out += buf;
}

}  // namespace

std::string FormatRfc3339(const models::LocalDateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  std::string out(buf);
  AppendFraction(out, t.microsecond);
  AppendOffset(out, LocalOffset(t));
  return out;
}

}  // namespace json
