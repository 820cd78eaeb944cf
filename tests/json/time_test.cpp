#include "json/time.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "db_driver/value.hpp"
#include "support/zone_guard.hpp"

namespace {

using testzone::ZoneGuard;

struct Case {
  const char* zone;
  db_driver::LocalDateTime t;
  const char* text;
};

TEST(JsonTime, WritesRfc3339WithTheLocalOffset) {
  const Case cases[] = {
      {"Asia/Shanghai", {2021, 3, 5, 14, 7, 9, 0}, "2021-03-05T14:07:09+08:00"},
      {"Asia/Shanghai", {2021, 3, 5, 14, 7, 9, 500000}, "2021-03-05T14:07:09.5+08:00"},
      {"Asia/Shanghai", {2021, 3, 5, 14, 7, 9, 123456}, "2021-03-05T14:07:09.123456+08:00"},
      {"Asia/Shanghai", {2021, 3, 5, 14, 7, 9, 10}, "2021-03-05T14:07:09.00001+08:00"},
      {"UTC", {2021, 1, 2, 3, 4, 5, 0}, "2021-01-02T03:04:05Z"},
      {"America/New_York", {2021, 1, 15, 12, 0, 0, 0}, "2021-01-15T12:00:00-05:00"},
      {"America/New_York", {2021, 7, 15, 12, 0, 0, 0}, "2021-07-15T12:00:00-04:00"},
      {"Asia/Kolkata", {2021, 7, 15, 0, 0, 0, 0}, "2021-07-15T00:00:00+05:30"},
      {"Asia/Shanghai", {2021, 3, 5, 0, 0, 0, 0}, "2021-03-05T00:00:00+08:00"},
  };
  for (const auto& c : cases) {
    ZoneGuard zone(c.zone);
    EXPECT_EQ(json::FormatRfc3339(c.t), c.text) << c.zone;
  }
}

}  // namespace

namespace {

// Times around daylight-saving changes. A time the zone skips has the offset after the change (as
// mktime gives it); a time it shows twice may have either of its offsets.
struct ChangeCase {
  const char* zone;
  db_driver::LocalDateTime t;
  const char* text;
  const char* also = nullptr;  // the other offset of a time shown twice
};

const ChangeCase kChanges[] = {
    {"America/New_York", {2021, 3, 13, 12, 0, 0, 0}, "2021-03-13T12:00:00-05:00"},
    {"America/New_York", {2021, 3, 14, 0, 0, 0, 0}, "2021-03-14T00:00:00-05:00"},
    {"America/New_York", {2021, 3, 14, 1, 59, 59, 0}, "2021-03-14T01:59:59-05:00"},
    {"America/New_York", {2021, 3, 14, 2, 30, 0, 0}, "2021-03-14T02:30:00-04:00"},
    {"America/New_York", {2021, 3, 14, 3, 0, 0, 0}, "2021-03-14T03:00:00-04:00"},
    {"America/New_York", {2021, 3, 14, 23, 59, 59, 0}, "2021-03-14T23:59:59-04:00"},
    {"America/New_York", {2021, 11, 7, 0, 59, 59, 0}, "2021-11-07T00:59:59-04:00"},
    {"America/New_York", {2021, 11, 7, 1, 30, 0, 0}, "2021-11-07T01:30:00-04:00", "2021-11-07T01:30:00-05:00"},
    {"America/New_York", {2021, 11, 7, 2, 0, 0, 0}, "2021-11-07T02:00:00-05:00"},
    {"America/New_York", {2021, 11, 7, 12, 0, 0, 0}, "2021-11-07T12:00:00-05:00"},
    // Half-hour changes: into summer time at 02:00 (02:00-02:30 skipped), out of it at 02:00 back
    // to 01:30 (01:30-02:00 twice).
    {"Australia/Lord_Howe", {2021, 10, 3, 1, 59, 0, 0}, "2021-10-03T01:59:00+10:30"},
    {"Australia/Lord_Howe", {2021, 10, 3, 2, 15, 0, 0}, "2021-10-03T02:15:00+11:00"},
    {"Australia/Lord_Howe", {2021, 10, 3, 2, 30, 0, 0}, "2021-10-03T02:30:00+11:00"},
    {"Australia/Lord_Howe", {2021, 4, 4, 1, 15, 0, 0}, "2021-04-04T01:15:00+11:00"},
    {"Australia/Lord_Howe", {2021, 4, 4, 1, 45, 0, 0}, "2021-04-04T01:45:00+11:00", "2021-04-04T01:45:00+10:30"},
    {"Australia/Lord_Howe", {2021, 4, 4, 2, 0, 0, 0}, "2021-04-04T02:00:00+10:30"},
    {"Europe/London", {2021, 3, 28, 0, 30, 0, 0}, "2021-03-28T00:30:00Z"},
    {"Europe/London", {2021, 3, 28, 1, 30, 0, 0}, "2021-03-28T01:30:00+01:00"},
    {"Europe/London", {2021, 3, 28, 2, 0, 0, 0}, "2021-03-28T02:00:00+01:00"},
    // Local mean time, +08:05:43, shows its whole minutes.
    {"Asia/Shanghai", {1900, 1, 1, 12, 0, 0, 0}, "1900-01-01T12:00:00+08:05"},
    {"Asia/Shanghai", {1991, 4, 14, 12, 0, 0, 0}, "1991-04-14T12:00:00+09:00"},
};

void ExpectCase(const ChangeCase& c, const char* how) {
  const auto text = json::FormatRfc3339(c.t);
  if (c.also != nullptr && text == c.also) return;
  EXPECT_EQ(text, c.text) << c.zone << " " << how;
}

TEST(JsonTime, OffsetsAroundDaylightSavingChangesInAnyOrder) {
  for (bool backwards : {false, true}) {
    for (std::size_t i = 0; i < std::size(kChanges); ++i) {
      const auto& c = kChanges[backwards ? std::size(kChanges) - 1 - i : i];
      ZoneGuard zone(c.zone);
      ExpectCase(c, backwards ? "backwards" : "forwards");
    }
  }
  // Each time first in its zone, after a time of winter and after one of summer (the lookup
  // starts from the offset seen last).
  for (const auto& c : kChanges) {
    for (int warm_month : {0, 1, 7}) {
      ZoneGuard zone(c.zone);
      if (warm_month != 0) json::FormatRfc3339({c.t.year, warm_month, 15, 12, 0, 0, 0});
      ExpectCase(c, warm_month == 0 ? "first" : warm_month == 1 ? "after January" : "after July");
    }
  }
}

TEST(JsonTime, FollowsTzChangedWithoutTzset) {
  ZoneGuard zone("Asia/Shanghai");
  const db_driver::LocalDateTime t{2021, 7, 15, 12, 0, 0, 0};
  EXPECT_EQ(json::FormatRfc3339(t), "2021-07-15T12:00:00+08:00");
  setenv("TZ", "America/New_York", 1);
  EXPECT_EQ(json::FormatRfc3339(t), "2021-07-15T12:00:00-04:00");
  unsetenv("TZ");
  setenv("TZ", "UTC", 1);
  EXPECT_EQ(json::FormatRfc3339(t), "2021-07-15T12:00:00Z");
}

}  // namespace

namespace {

std::tm ByMktime(const db_driver::LocalDateTime& t) {
  std::tm tm = json::ToTm(t);
  const std::time_t utc = std::mktime(&tm);
  std::tm local{};
  localtime_r(&utc, &local);
  return local;
}

}  // namespace

// The cached local time agrees with mktime and localtime on fields, offset and abbreviation,
// around changes and in a zone whose abbreviation changes with its offset.
TEST(JsonTime, LocalTmOfAgreesWithMktime) {
  std::vector<std::pair<const char*, db_driver::LocalDateTime>> cases;
  for (const auto& c : kChanges) cases.emplace_back(c.zone, c.t);
  cases.emplace_back("Europe/Berlin", db_driver::LocalDateTime{2021, 7, 1, 12, 0, 0, 0});
  cases.emplace_back("Europe/Berlin", db_driver::LocalDateTime{2021, 1, 1, 12, 0, 0, 0});
  cases.emplace_back("Asia/Shanghai", db_driver::LocalDateTime{2024, 1, 1, 8, 0, 0, 0});
  for (const auto& [zone, t] : cases) {
    ZoneGuard guard(zone);
    for (int pass = 0; pass < 2; ++pass) {  // the first fills the cache, the second reads it
      const std::tm got = json::LocalTmOf(t);
      const std::tm want = ByMktime(t);
      EXPECT_EQ(got.tm_gmtoff, want.tm_gmtoff) << zone << " " << t.year << "-" << t.month << "-" << t.day;
      EXPECT_STREQ(got.tm_zone, want.tm_zone) << zone;
      EXPECT_EQ(std::tie(got.tm_year, got.tm_mon, got.tm_mday, got.tm_hour, got.tm_min, got.tm_sec),
                std::tie(want.tm_year, want.tm_mon, want.tm_mday, want.tm_hour, want.tm_min, want.tm_sec))
          << zone;
    }
  }
}
