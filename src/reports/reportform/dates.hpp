#pragma once
// Day, month and year texts of the reports: the local date of a clock, previous-year texts, month
// and day axes.
#include <string>
#include <string_view>
#include <vector>

#include "clocks/clock.hpp"

namespace reports::reportform {

struct LocalDate {
  int year = 0, month = 0, day = 0;
};

// The clock's date in the process's local zone.
LocalDate Today(const clocks::Clock& clock);
// The same month and day a year earlier; 29 February becomes 1 March.
LocalDate YearBefore(LocalDate d);

std::string DayText(LocalDate d);    // "2021-05-10"
std::string MonthText(LocalDate d);  // "2021-05"
std::string YearText(LocalDate d);   // "2021"

// The text read as a decimal integer (0 when it is none), minus 1: "2021" gives "2020", "" "-1".
std::string PreviousYear(std::string_view year);
// The previous year of the first four characters, then the rest unchanged: "2021-05" gives "2020-05".
std::string PreviousYearMonth(std::string_view month);

// Days of the month of a month text: February by the leap rule, 30 for April, June, September and
// November, 31 for any other month value (0 and values above 12 too, and a text without a month).
int GetMonthCount(std::string_view month);

// Points base-01 ... base-09, base-10 ... base-count.
std::vector<std::string> Axis(std::string_view base, int count);

}  // namespace reports::reportform
