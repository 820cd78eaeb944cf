/*
 * Turns clock times into day texts and the year labels of the workbooks. RequestedYear builds on
 * NightlyYear, so its answer for one and the same day can change with the clock.
 */
#include "indicator/day.hpp"

#include <cctype>
#include <chrono>

#include "clocks/local_time.hpp"

namespace indicator {

std::string DayText(const clocks::Clock& clock) { return clocks::LocalDayText(clock.Now()); }

bool IsDayText(const std::string& text) {
  if (text.size() != 10) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 4 || i == 7;
    if (dash ? text[i] != '-' : !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

int NightlyYear(const clocks::Clock& clock) {
  return clocks::LocalTm(clock.Now() - std::chrono::hours(24)).tm_year + 1900;
}

int RequestedYear(const std::string& day, const clocks::Clock& clock) {
  // Needs a day that passed IsDayText, since stoi throws on text without leading digits. In June
  // 2021, "2021-01-01" gives 2020 and "2021-01-02" gives 2021.
  const int own = std::stoi(day.substr(0, 4));
  const std::string first_day = std::to_string(NightlyYear(clock)) + "-01-01";
  return day == first_day ? own - 1 : own;
}

}  // namespace indicator
