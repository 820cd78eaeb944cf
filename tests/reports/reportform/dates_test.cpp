/*
 * Checks the date helpers that reports use to build their axes and to find the year before. They
 * work on plain texts, so malformed input is tested for its fallback value as well.
 */
#include "reports/reportform/dates.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using namespace reports::reportform;

// The month is read as a number, so "2021-2" is February. An unreadable year behaves like year 0,
// a leap year: "x024-02" gives 29.
TEST(GetMonthCount, FollowsTheCalendarAndReadsOtherMonthsAs31) {
  const std::pair<const char*, int> cases[] = {
      {"2024-02", 29}, {"2023-02", 28}, {"1900-02", 28}, {"2000-02", 29}, {"2021-04", 30},
      {"2021-11", 30}, {"2021-12", 31}, {"2021-13", 31}, {"2021-00", 31}, {"2021-2", 28},
      {"2021", 31},    {"", 31},        {"x024-02", 29}, {"2021-ab", 31},
  };
  for (const auto& [month, days] : cases) EXPECT_EQ(GetMonthCount(month), days) << month;
}

TEST(PreviousYear, OfYearAndMonthTexts) {
  EXPECT_EQ(PreviousYear("2021"), "2020");
  // Text that is no number counts as 0, and 0 - 1 gives "-1". Leading zeros are not kept: "0001"
  // becomes "0".
  EXPECT_EQ(PreviousYear(""), "-1");
  EXPECT_EQ(PreviousYear("20x1"), "-1");
  EXPECT_EQ(PreviousYear("0001"), "0");
  EXPECT_EQ(PreviousYearMonth("2021-05"), "2020-05");
  // Only the part before the first dash is lowered; the rest is carried over unchanged.
  EXPECT_EQ(PreviousYearMonth("2021-05-10"), "2020-05-10");
  EXPECT_EQ(PreviousYearMonth("202"), "201");
  EXPECT_EQ(PreviousYearMonth(""), "-1");
}

TEST(YearBefore, KeepsMonthAndDayButLeapDayBecomesMarchFirst) {
  auto text = [](LocalDate d) { return DayText(YearBefore(d)); };
  EXPECT_EQ(text({2021, 5, 10}), "2020-05-10");
  EXPECT_EQ(text({2024, 2, 29}), "2023-03-01");
  EXPECT_EQ(text({2021, 2, 28}), "2020-02-28");
  EXPECT_EQ(text({2021, 1, 1}), "2020-01-01");
}

TEST(Axis, PadsTheFirstNinePoints) {
  const auto months = Axis("2021", 12);
  ASSERT_EQ(months.size(), 12u);
  EXPECT_EQ(months.front(), "2021-01");
  EXPECT_EQ(months[8], "2021-09");
  EXPECT_EQ(months[9], "2021-10");
  EXPECT_EQ(Axis("2021-05", 31).back(), "2021-05-31");
  EXPECT_EQ(Axis("", 12).front(), "-01");
}

TEST(Today, IsTheDateInTheLocalZone) {
  const char* saved = std::getenv("TZ");
  // Copied, because setenv may invalidate the pointer getenv returned.
  const std::string before = saved ? saved : "";
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  // 16:30 UTC is half past midnight of the next day at +08:00.
  clocks::FakeClock clock(std::chrono::sys_days{std::chrono::year{2021} / 5 / 9} + std::chrono::hours{16} +
                          std::chrono::minutes{30});
  const LocalDate today = Today(clock);
  // The zone is restored before the expectations, so later tests run in the original one.
  if (saved)
    setenv("TZ", before.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  EXPECT_EQ(DayText(today), "2021-05-10");
  EXPECT_EQ(MonthText(today), "2021-05");
  EXPECT_EQ(YearText(today), "2021");
}

}  // namespace
