#include "console/layout.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "clocks/local_time.hpp"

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
  for (const auto& c : cases) EXPECT_EQ(console::FormatTimeLayout(c.layout, c.t), c.text) << c.layout;
}

std::string Cached(console::LocalTimeCache& cache, std::chrono::system_clock::time_point at) {
  std::string out = "<";
  cache.AppendTo(out, at);
  return out;
}

std::string Expected(std::string_view layout, std::chrono::system_clock::time_point at) {
  return "<" + console::FormatTimeLayout(layout, clocks::LocalTm(at));
}

// Seconds in any order: later, the same, slightly earlier (a request that began before), much
// earlier (the clock set back), a fraction; each gives the text of its own second.
TEST(LocalTimeCache, GivesTheTextOfEachMomentsOwnSecond) {
  using std::chrono::seconds;
  const std::chrono::system_clock::time_point base(seconds(1614953229));  // 2021-03-05 14:07:09 UTC
  const std::chrono::system_clock::time_point moments[] = {
      base,
      base + std::chrono::milliseconds(999),
      base + seconds(1),
      base,
      base + seconds(1),
      base - seconds(86400 * 40),
      base + seconds(3600),
      base + seconds(3600) + std::chrono::milliseconds(1),
  };
  for (std::string_view layout :
       {"2006/01/02 - 15:04:05", "2006/01/02 15:04:05 ", "[15:04:05 in 2006 on 01/02, local]"}) {
    console::LocalTimeCache cache(layout);
    for (auto at : moments) {
      EXPECT_EQ(Cached(cache, at), Expected(layout, at)) << layout << " " << at.time_since_epoch().count();
    }
  }
}

// Threads that keep asking for different seconds never see a text torn between two of them.
TEST(LocalTimeCache, ConcurrentReadersAndStoresGiveWholeTexts) {
  constexpr std::string_view kLayout = "2006/01/02 - 15:04:05";
  const std::chrono::system_clock::time_point base(std::chrono::seconds(1614953229));
  std::vector<std::string> want;
  for (int s = 0; s < 8; ++s) want.push_back(Expected(kLayout, base + std::chrono::seconds(s * 3661)));
  console::LocalTimeCache cache(kLayout);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20000; ++i) {
        const int s = (i / 100 + t) % 8;  // runs of one second, then the next: both hits and stores
        ASSERT_EQ(Cached(cache, base + std::chrono::seconds(s * 3661)), want[s]) << t << " " << i;
      }
    });
  }
  for (auto& th : threads) th.join();
}

}  // namespace
