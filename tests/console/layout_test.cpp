#include "console/layout.hpp"

#include <gtest/gtest.h>

namespace {

std::tm At(int year, int month, int day, int hour, int min, int sec) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = min;
  t.tm_sec = sec;
  return t;
}

TEST(LogTimeLayout, ReplacesEachPartOnceLeftToRight) {
  const std::tm march = At(2021, 3, 5, 14, 7, 9);
  // 2015-01-05 20:06:01: every part's digits are themselves parts of the layout, so chained
  // replacements would rewrite them ("2015" -> "2020", "05" -> "01").
  const std::tm trap = At(2015, 1, 5, 20, 6, 1);
  struct Case {
    const std::tm& t;
    const char* layout;
    const char* text;
  };
  const Case cases[] = {
      {march, "20060102", "20210305"},
      {march, "2006/01/02 15:04:05", "2021/03/05 14:07:09"},
      {march, "200601", "202103"},
      {march, "_150405_", "_140709_"},
      {march, "", ""},
      {march, "x1y2z06", "x1y2z06"},
      {trap, "2006", "2015"},
      {trap, "20060102", "20150105"},
      {trap, "2006-01-02 15:04:05", "2015-01-05 20:06:01"},
      {At(2021, 12, 31, 0, 0, 0), "20060102150405", "20211231000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(logging::FormatTimeLayout(c.layout, c.t), c.text) << c.layout;
}

}  // namespace
