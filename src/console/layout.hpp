#pragma once
// Date and time written by a layout of the reference time 2006-01-02 15:04:05.
#include <chrono>
#include <ctime>
#include <string>
#include <string_view>

namespace logging {

// Scans the layout once, left to right: "2006" gives the four-digit year, "01" the month, "02" the
// day, "15" the hour (00-23), "04" the minutes, "05" the seconds; every other character is copied.
// What a part produced is never scanned again.
std::string FormatTimeLayout(std::string_view layout, const std::tm& t);

// The layout's text of a moment in local time; the last text is kept per thread and layout, so a
// busy caller formats once a second.
std::string_view LocalTimeText(std::chrono::system_clock::time_point when, std::string_view layout);

}  // namespace logging
