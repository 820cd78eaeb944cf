#pragma once
// The day texts and year labels of the indicator workbooks, in local time.
#include <string>

#include "clocks/clock.hpp"

namespace indicator {

// The clock's local date, "2021-03-05".
std::string DayText(const clocks::Clock& clock);

// Four digits, "-", two digits, "-", two digits.
bool IsDayText(const std::string& text);

// The year of the local time 24 hours before now: a build early on 1 January labels the year
// just ended.
int NightlyYear(const clocks::Clock& clock);

// The label year of a requested day (a day text): its own year, but for 1 January of the nightly
// year, which is labelled as the nightly build of that day labels it, with the year before.
int RequestedYear(const std::string& day, const clocks::Clock& clock);

}  // namespace indicator
