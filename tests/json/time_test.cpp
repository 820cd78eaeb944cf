#include "json/time.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Sets TZ for the test and puts the former value back.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::string old_;
  bool had_ = false;
};

struct Case {
  const char* zone;
  models::LocalDateTime t;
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
