#pragma once
// Time points as local calendar fields and texts, in the zone that TZ names (daylight saving
// applied).
#include <ctime>
#include <optional>
#include <string>

#include "clocks/clock.hpp"

namespace clocks {

// The local fields of a count of seconds since 1970; nothing when the year does not fit.
std::optional<std::tm> LocalTmAt(std::time_t seconds);

// The local fields of a time point's whole seconds (its fraction dropped toward 1970).
std::tm LocalTm(Clock::TimePoint when);

// The time point's local fields by a strftime format; "" when the text outgrows 63 bytes.
std::string LocalText(Clock::TimePoint when, const char* format);

// "2021-03-05": the time point's local day.
std::string LocalDayText(Clock::TimePoint when);

}  // namespace clocks
