#include "indicator/day.hpp"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace indicator {
namespace {

std::tm LocalTm(util::Clock::TimePoint t) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&secs, &tm);
  return tm;
}

}  // namespace

std::string DayText(const util::Clock& clock) {
  const std::tm tm = LocalTm(clock.Now());
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

bool IsDayText(const std::string& text) {
  if (text.size() != 10) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 4 || i == 7;
    if (dash ? text[i] != '-' : !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

int NightlyYear(const util::Clock& clock) { return LocalTm(clock.Now() - std::chrono::hours(24)).tm_year + 1900; }

int RequestedYear(const std::string& day, const util::Clock& clock) {
  const int own = std::stoi(day.substr(0, 4));
  const std::string first_day = std::to_string(NightlyYear(clock)) + "-01-01";
  return day == first_day ? own - 1 : own;
}

}  // namespace indicator
