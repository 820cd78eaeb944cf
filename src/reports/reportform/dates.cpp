/*
 * Does the reports' date arithmetic on plain numbers and texts. Today is the one function that
 * reads a clock; the others depend on their arguments alone. The text functions take the year from
 * the first four characters and do not check the separator.
 */
#include "reports/reportform/dates.hpp"

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "app/request_values.hpp"
#include "clocks/local_time.hpp"

namespace reports::reportform {
namespace {

bool IsLeap(std::int64_t year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

std::string Format(const char* format, LocalDate d) {
  char buf[48];
  // Shorter formats ignore the surplus arguments, so one call serves day, month and year.
  int n = std::snprintf(buf, sizeof buf, format, d.year, d.month, d.day);
  return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace

LocalDate Today(const clocks::Clock& clock) {
  const std::tm local = clocks::LocalTm(clock.Now());
  // tm counts years from 1900 and months from 0: 121 and 4 give 2021 and 5.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

LocalDate YearBefore(LocalDate d) {
  LocalDate before{d.year - 1, d.month, d.day};
  if (d.month == 2 && d.day == 29 && !IsLeap(before.year)) before = {before.year, 3, 1};
  return before;
}

std::string DayText(LocalDate d) { return Format("%04d-%02d-%02d", d); }
std::string MonthText(LocalDate d) { return Format("%04d-%02d", d); }
std::string YearText(LocalDate d) { return Format("%04d", d); }

std::string PreviousYear(std::string_view year) {
  // Wraps at the bottom of the range instead of overflowing.
  const auto before = static_cast<std::uint64_t>(app::ParseInteger(year)) - 1;
  return std::to_string(static_cast<std::int64_t>(before));
}

std::string PreviousYearMonth(std::string_view month) {
  const auto year = month.substr(0, 4);
  // Using year.size() instead of 4 keeps short texts in range: "21" gives "20", where substr(4)
  // would throw.
  return PreviousYear(year) + std::string(month.substr(year.size()));
}

int GetMonthCount(std::string_view month) {
  const std::int64_t year = app::ParseInteger(month.substr(0, 4));
  // "2024-02" gives 2; a text of five characters or fewer has no month and counts as 0.
  const std::int64_t m = month.size() > 5 ? app::ParseInteger(month.substr(5)) : 0;
  if (m == 2) return IsLeap(year) ? 29 : 28;
  if (m == 4 || m == 6 || m == 9 || m == 11) return 30;
  return 31;
}

std::vector<std::string> Axis(std::string_view base, int count) {
  std::vector<std::string> points;
  // A count of zero or less gives an empty axis.
  for (int i = 1; i <= count; ++i) points.push_back(std::string(base) + (i < 10 ? "-0" : "-") + std::to_string(i));
  return points;
}

}  // namespace reports::reportform
