// The [comm] options as terminal settings.
#include "positioning/line_settings.hpp"

#include <gtest/gtest.h>

namespace {

// The base of both tests: each case takes a fresh copy, so no change carries over to the next, and
// a refusal comes from what that case changed.
setting::SerialOptions Usable() {
  setting::SerialOptions o;
  o.PortName = "/dev/null";
  o.BaudRate = 115200;
  o.DataBits = 8;
  o.StopBits = 1;
  o.InterCharacterTimeout = 100;
  return o;
}

TEST(LineSettings, RoundsTheTimeOutToTenthsOfASecond) {
  // The time-out rounds half up to tenths: 149 ms gives vtime 1, 150 gives 2. 25'549 still gives
  // 255, the most that a terminal's one-byte setting holds. 49 rounds to 0, which passes here only
  // because the read size of 255 is left to end a read.
  const struct {
    std::uint64_t timeout_ms, min_read;
    int vtime, vmin;
  } cases[] = {{100, 0, 1, 0}, {149, 0, 1, 0}, {150, 0, 2, 0}, {25'549, 0, 255, 0}, {0, 4, 0, 4}, {49, 255, 0, 255}};
  for (const auto& c : cases) {
    auto o = Usable();
    o.InterCharacterTimeout = c.timeout_ms;
    o.MinimumReadSize = c.min_read;
    auto s = positioning::LineSettingsOf(o);
    // Ends the test before s is dereferenced, since a refusal leaves no settings to read.
    ASSERT_TRUE(s.ok()) << c.timeout_ms << ": " << s.error().message;
    EXPECT_EQ(s->vtime, c.vtime) << c.timeout_ms;
    EXPECT_EQ(s->vmin, c.vmin) << c.timeout_ms;
  }
}

TEST(LineSettings, RefusesOptionsNoPortTakes) {
  const struct {
    const char* name;
    void (*change)(setting::SerialOptions&);
  } cases[] = {
      {"all keys absent", [](setting::SerialOptions& o) { o = setting::SerialOptions{}; }},
      {"4 data bits", [](setting::SerialOptions& o) { o.DataBits = 4; }},
      {"9 data bits", [](setting::SerialOptions& o) { o.DataBits = 9; }},
      {"3 stop bits", [](setting::SerialOptions& o) { o.StopBits = 3; }},
      {"parity 3", [](setting::SerialOptions& o) { o.ParityMode = 3; }},
      {"baud 0", [](setting::SerialOptions& o) { o.BaudRate = 0; }},
      {"time-out rounding past 25500", [](setting::SerialOptions& o) { o.InterCharacterTimeout = 25'550; }},
      {"time-out rounding to 0 without a read size", [](setting::SerialOptions& o) { o.InterCharacterTimeout = 49; }},
      {"read size 256", [](setting::SerialOptions& o) { o.MinimumReadSize = 256; }},
  };
  for (const auto& c : cases) {
    auto o = Usable();
    c.change(o);
    // Checks only that the options are refused, not the message; the name tells which case got
    // through.
    EXPECT_FALSE(positioning::LineSettingsOf(o).ok()) << c.name;
  }
}

}  // namespace
