// Durations of "@every": a sequence of numbers with units, "1h30m", "90s", "1.5h".
#include <charconv>
#include <chrono>
#include <string>

#include "cron/schedule.hpp"

namespace cron {
namespace {

struct Unit {
  std::string_view name;
  double nanoseconds;
};

// Longer names first, so that "ms" is not read as "m".
constexpr Unit kUnits[] = {{"ns", 1},  {"us", 1e3}, {"\u00b5s", 1e3}, {"ms", 1e6},
                           {"s", 1e9}, {"m", 60e9}, {"h", 3600e9}};

// About 3.2e17 ns, well inside a 64-bit nanosecond count, which keeps the final cast from
// overflowing.
constexpr double kMaxNanoseconds = 10.0 * 366 * 24 * 3600e9;  // ten years

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Adds up pairs of number and unit from left to right: "1h30m" gives 3600e9 + 30 * 60e9 = 5400e9
// ns, the same as "1.5h". Units may repeat and come in any order. Zero, as in "0s", passes here;
// ParseBody applies the one-second minimum.
e::Result<std::chrono::system_clock::duration> ParseDuration(std::string_view text) {
  const e::Error invalid{"invalid duration \"" + std::string(text) + "\""};
  if (text.empty()) return invalid;
  double total = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    while (i < text.size() && (IsDigit(text[i]) || text[i] == '.')) ++i;
    // No digits here means a sign, a blank or a unit without its number, so "-1h" and "h" fail.
    if (i == start || i - start > 18) return invalid;
    double number = 0;
    auto [end, ec] = std::from_chars(text.data() + start, text.data() + i, number, std::chars_format::fixed);
    // from_chars stops at a second point, so "1.2.3s" leaves end short of i.
    if (ec != std::errc() || end != text.data() + i) return invalid;
    const Unit* unit = nullptr;
    for (const auto& u : kUnits) {
      if (text.substr(i).starts_with(u.name)) {
        unit = &u;
        break;
      }
    }
    if (!unit) return e::Error{"missing or unknown unit in duration \"" + std::string(text) + "\""};
    i += unit->name.size();
    total += number * unit->nanoseconds;
    if (total > kMaxNanoseconds) return e::Error{"duration longer than ten years: \"" + std::string(text) + "\""};
  }
  return std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::duration<double, std::nano>(total));
}

}  // namespace cron
