// The pieces of the indicator workbooks that need no database.
#include <gtest/gtest.h>

#include <tuple>

#include "indicator/book.hpp"
#include "indicator/day.hpp"
#include "indicator/indicator_fixture.hpp"
#include "indicator/statement.hpp"

namespace {

using db_driver::Args;

// The values as "text:…", "int:…" or "null", one per value.
std::vector<std::string> Shown(const Args& args) {
  // The tag keeps the text "7" apart from the number 7, and "other" stops an unexpected type from
  // passing as null.
  std::vector<std::string> out;
  for (const auto& a : args) {
    if (const auto* s = std::get_if<std::string>(&a))
      out.push_back("text:" + *s);
    else if (const auto* i = std::get_if<std::int64_t>(&a))
      out.push_back("int:" + std::to_string(*i));
    else
      out.push_back(std::holds_alternative<std::monostate>(a) ? "null" : "other");
  }
  return out;
}

TEST(IndicatorBinding, ParamsListsBindByName) {
  const indicator::Bindings bindings{{"month", std::string("2021-03-05")}, {"pastureId", std::int64_t{7}}};
  // Spaces around a name are ignored, a name listed twice is bound twice, and a name without a
  // binding gives null in its place; dropping it would shift the values after it.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"month, pastureId", {"text:2021-03-05", "int:7"}},
      {"pastureId,month,pastureId", {"int:7", "text:2021-03-05", "int:7"}},
      {"", {}},
      {"month,departmentId", {"text:2021-03-05", "null"}},
  };
  for (const auto& [params, want] : cases) EXPECT_EQ(Shown(indicator::BindParams(params, bindings)), want) << params;
}

TEST(IndicatorBook, SheetNamesFitAndStayApart) {
  using indicator::SheetName;
  EXPECT_EQ(SheetName(""), "Sheet");
  EXPECT_EQ(SheetName("a/b:c[d]"), "a_b_c_d_");
  EXPECT_EQ(SheetName(std::string(40, 'x')), std::string(31, 'x'));
  // The limit of 31 counts characters, not bytes: 12 x and 19 three-byte characters make 31,
  // though they take 69 bytes.
  EXPECT_EQ(SheetName(std::string(12, 'x') + std::string("牧场牧场牧场牧场牧场牧场牧场牧场牧场牧场牧场")),
            std::string(12, 'x') + "牧场牧场牧场牧场牧场牧场牧场牧场牧场牧");

  indicator::Book book;
  book.AddSheet("集团设备指标");
  book.AddSheet("集团设备指标");
  book.AddSheet(std::string(31, 'y'));
  // The suffix has to fit in the 31 as well: " (2)" takes four, so 31 y are cut to 27.
  EXPECT_EQ(book.AddSheet(std::string(31, 'y')).name(), std::string(27, 'y') + " (2)");
  EXPECT_EQ(book.sheets()[1].name(), "集团设备指标 (2)");
  // The index counts from 0: 96 is the 97th column, and CS is 3 * 26 + 19 = 97.
  EXPECT_EQ(indicator::ColumnName(96), "CS");
}

TEST(IndicatorDay, DayTextsAndYearLabels) {
  using indicator::IsDayText;
  EXPECT_TRUE(IsDayText("2021-06-30"));
  for (const char* bad : {"", "2021", "2021-6-30", "2021/06/30", "2021-06-3x", "2021-06-300"})
    EXPECT_FALSE(IsDayText(bad)) << bad;

  clocks::FakeClock new_year(indicator_test::LocalTime(2021, 1, 1, 1));
  EXPECT_EQ(indicator::DayText(new_year), "2021-01-01");
  EXPECT_EQ(indicator::NightlyYear(new_year), 2020);
  // Every requested day has its own year, but 1 January of the year of the day before the build.
  clocks::FakeClock summer(indicator_test::LocalTime(2026, 7, 1, 10));
  // For summer the day before the build is 2026-06-30, so 2026-01-01 goes back to 2025, while
  // 2024-01-01 and 2027-01-01 keep their years. For new_year it is 2020-12-31, so 2020-01-01 gives
  // 2019, but 2021-01-01, the build's own day, stays 2021.
  const std::vector<std::tuple<const clocks::FakeClock*, std::string, int>> cases = {
      {&summer, "2024-05-06", 2024},   {&summer, "2024-01-01", 2024},   {&summer, "2026-06-30", 2026},
      {&summer, "2026-01-01", 2025},   {&summer, "2026-12-31", 2026},   {&summer, "2027-01-01", 2027},
      {&summer, "2027-03-04", 2027},   {&new_year, "2020-01-01", 2019}, {&new_year, "2021-01-01", 2021},
      {&new_year, "2019-12-31", 2019},
  };
  for (const auto& [clock, day, year] : cases)
    EXPECT_EQ(indicator::RequestedYear(day, *clock), year) << day << " " << indicator::DayText(*clock);
}

}  // namespace
