/*
 * Writes log lines to standard error, each behind its local date and time.
 */
#include "setting/stdlog.hpp"

#include <cstdio>
#include <ctime>

namespace setting {

std::string StdLogPrefix(std::chrono::system_clock::time_point when) {
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  char buf[32];
  // The prefix takes 20 characters and a terminator, which fits the buffer.
  std::size_t n = std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S ", &local);
  return std::string(buf, n);
}

void StdLog(std::string_view text) {
  std::string line = StdLogPrefix(std::chrono::system_clock::now());
  line.append(text);
  // Text that brings its own newline gets no second one.
  if (!line.ends_with('\n')) line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace setting
