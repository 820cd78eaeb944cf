#pragma once
// The process's standard logger: one line on standard error behind the local date and time
// ("2006/01/02 15:04:05 ").
#include <chrono>
#include <string>
#include <string_view>

namespace setting {

// "yyyy/mm/dd hh:mm:ss " of the given moment in local time.
std::string StdLogPrefix(std::chrono::system_clock::time_point when);
// Writes the prefix, the text and a newline to standard error in one write.
void StdLog(std::string_view text);

}  // namespace setting
