/*
 * Converts time points to local calendar fields with localtime_r, which fills the caller's own
 * struct, and passes these to strftime.
 */
#include "clocks/local_time.hpp"

namespace clocks {

std::optional<std::tm> LocalTmAt(std::time_t seconds) {
  std::tm tm{};
  if (localtime_r(&seconds, &tm) == nullptr) return std::nullopt;
  return tm;
}

std::tm LocalTm(Clock::TimePoint when) {
  // A failed conversion leaves every field zero, which reads as year 1900, January, day 0.
  return LocalTmAt(std::chrono::system_clock::to_time_t(when)).value_or(std::tm{});
}

std::string LocalText(Clock::TimePoint when, const char* format) {
  const std::tm tm = LocalTm(when);
  char buf[64];
  const std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

std::string LocalDayText(Clock::TimePoint when) { return LocalText(when, "%Y-%m-%d"); }

}  // namespace clocks
