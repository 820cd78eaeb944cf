#include "json/parse.hpp"

#include <gtest/gtest.h>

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

}  // namespace
