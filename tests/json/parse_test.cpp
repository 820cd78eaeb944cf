#include "json/parse.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string Arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(BoundedParse, DepthIsCountedOutsideStringsOnly) {
  struct Case {
    std::string text;
    bool within;
  } cases[] = {
      {Arrays(512), true},
      {Arrays(513), false},
      {"{\"a\":" + Arrays(511) + "}", true},
      {"{\"a\":" + Arrays(512) + "}", false},
      {"[\"" + std::string(1000, '[') + "\"]", true},       // brackets inside a string
      {"[\"\\\"" + std::string(1000, '{') + "\"]", true},   // after an escaped quote, still inside
      {"[\"\\\\\"" + std::string(1000, '[') + "]", false},  // an escaped backslash ends the string
      {std::string(600, ']') + Arrays(512), true},          // stray closers never go below zero
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::WithinDepth(c.text), c.within) << c.text.substr(0, 40);
    if (!c.within) {
      EXPECT_TRUE(json::Parse(c.text).is_discarded());
    }
  }
  EXPECT_EQ(json::Parse(Arrays(512)).dump().size(), 1024u);
  EXPECT_TRUE(json::Parse("{").is_discarded());
}

TEST(BoundedParse, ScanCountsValuesAndStringBytes) {
  struct Case {
    std::string text;
    std::uint64_t values, scalars, string_bytes, longest;
  } cases[] = {
      {"", 0, 0, 0, 0},
      {"[]", 1, 0, 0, 0},
      {"[{},{},{}]", 4, 0, 0, 0},
      {R"({"name":"x","parammaps":{"a":[1, 2.5e3,true,null]}})", 11, 4, 15, 9},
      {R"(["a\"b","\u00e9"])", 3, 0, 10, 6},  // escapes counted as written
      {R"(["[{","}]"])", 3, 0, 4, 2},         // brackets inside strings are text
      {"[1 2,truefalse]", 4, 3, 0, 0},        // not JSON: every run of other bytes counts once
      {R"(["open)", 2, 0, 4, 4},              // a string that never ends
  };
  for (const auto& c : cases) {
    json::TextShape shape = json::Scan(c.text);
    EXPECT_TRUE(shape.within_depth) << c.text;
    EXPECT_EQ(shape.values, c.values) << c.text;
    EXPECT_EQ(shape.scalars, c.scalars) << c.text;
    EXPECT_EQ(shape.string_bytes, c.string_bytes) << c.text;
    EXPECT_EQ(shape.longest_string, c.longest) << c.text;
    EXPECT_EQ(json::ParseScanned(c.text, shape).dump(), json::Parse(c.text).dump()) << c.text;
  }
}

// The estimates grow with what the document holds, not with its text: an empty object costs as
// much as a number, a long string its bytes.
TEST(BoundedParse, EstimatesFollowTheCounts) {
  auto shape = [](std::string_view text) { return json::Scan(text); };
  EXPECT_EQ(json::DocumentBytes(shape("[{},{}]")), json::DocumentBytes(shape("[0,1]")));
  EXPECT_GE(json::DocumentBytes(shape("[\"" + std::string(1000, 'a') + "\"]")), 3000u);
  EXPECT_GE(json::TextFormBytes(shape("[1e300]")), std::string("[1e+300]").size());
  EXPECT_GE(json::TextFormBytes(shape("[\"<<<<\"]")), std::string(R"(["\u003c\u003c\u003c\u003c"])").size());
}

}  // namespace
