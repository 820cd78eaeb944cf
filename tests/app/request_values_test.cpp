/*
 * Runs JSON bodies through app::ParseBody and checks what app::Text, app::Integer and app::Has
 * then report for one member. The table wraps each JSON value as the member v, so text and integer
 * readings are checked on the same parsed body. The plain tests cover missing members, bodies that
 * are no objects, and repeated names.
 */
#include "app/request_values.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* member;  // the member's JSON text
  const char* text;    // its text reading
  // 0 when the text is no whole decimal number or does not fit in 64 signed bits: "42 " and
  // 9223372036854775808 both read as 0, "+42" as 42.
  long long integer;   // its integer reading
};

class TextReading : public testing::TestWithParam<Case> {};

TEST_P(TextReading, GivesTheExactText) {
  const Case& c = GetParam();
  auto body = app::ParseBody(std::string(R"({"v":)") + c.member + "}");
  ASSERT_TRUE(body.is_object()) << c.member;
  EXPECT_EQ(app::Text(body, "v"), c.text) << c.member;
  EXPECT_EQ(app::Integer(body, "v"), c.integer) << c.member;
  EXPECT_TRUE(app::Has(body, "v"));
}

// Numbers pass through a double: 9007199254740993 is 2^53 + 1, which a double cannot hold, so both
// readings end in 992. Objects come back with sorted keys and escaped angle brackets, while a
// plain string comes back raw.
INSTANTIATE_TEST_SUITE_P(
    Values, TextReading,
    testing::Values(Case{"17", "17", 17}, Case{"-17", "-17", -17}, Case{"2.50", "2.5", 0}, Case{"1e21", "1e+21", 0},
                    Case{"1e20", "100000000000000000000", 0}, Case{"1e-7", "1e-7", 0}, Case{"0.000001", "0.000001", 0},
                    Case{"1.5e-10", "1.5e-10", 0}, Case{"0", "0", 0}, Case{"-0.0", "-0", 0},
                    Case{"12345678901234567890", "12345678901234567000", 0},
                    Case{"9007199254740993", "9007199254740992", 9007199254740992}, Case{"true", "true", 0},
                    Case{"false", "false", 0}, Case{"null", "null", 0}, Case{"[1, 2]", "[1,2]", 0}, Case{"[]", "[]", 0},
                    Case{"{}", "{}", 0},
                    Case{R"({"b": 1.0, "a": "<x & y>", "c": [null, {"z": 2, "y": true}]})",
                         R"({"a":"\u003cx \u0026 y\u003e","b":1,"c":[null,{"y":true,"z":2}]})", 0},
                    Case{R"(["line\u2028sep\u2029", "q\"\\\n"])", R"(["line\u2028sep\u2029","q\"\\\n"])", 0},
                    Case{R"("<b>")", "<b>", 0}, Case{R"("42")", "42", 42}, Case{R"("+42")", "+42", 42},
                    Case{R"("01")", "01", 1}, Case{R"(" 42")", " 42", 0}, Case{R"("42 ")", "42 ", 0},
                    Case{R"("abc")", "abc", 0}, Case{R"("")", "", 0}, Case{R"("-")", "-", 0},
                    Case{R"("+-1")", "+-1", 0}, Case{R"("9223372036854775807")", "9223372036854775807", INT64_MAX},
                    Case{R"("9223372036854775808")", "9223372036854775808", 0}, Case{R"("中文")", "中文", 0}));

TEST(RequestValues, MissingMembersAndBodiesThatAreNoObjects) {
  // 1e400 is beyond the range of a double; v then counts as missing, not as infinity.
  for (const char* text : {"", "not json", "[1,2]", "\"s\"", "17", "null", R"({"v":1e400})"}) {
    auto body = app::ParseBody(text);
    EXPECT_EQ(app::Text(body, "v"), "") << text;
    EXPECT_EQ(app::Integer(body, "v"), 0) << text;
    EXPECT_FALSE(app::Has(body, "v")) << text;
  }
  auto body = app::ParseBody(R"({"w":1,"n":null})");
  EXPECT_EQ(app::Text(body, "v"), "");
  EXPECT_FALSE(app::Has(body, "v"));
  // A null member is present and reads as "null"; only an absent one reads as empty.
  EXPECT_TRUE(app::Has(body, "n"));
  EXPECT_EQ(app::Text(body, "n"), "null");
}

TEST(RequestValues, LastOfRepeatedMembersWins) {
  EXPECT_EQ(app::Text(app::ParseBody(R"({"v":1,"v":"two"})"), "v"), "two");
}

}  // namespace
