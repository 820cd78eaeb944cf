/*
 * Pins down the exact bytes json::Write gives for a JSON value: number forms, string escapes,
 * invalid UTF-8, key order and base64 for binary data. A table of values covers these, and the
 * later tests take up what a table shows badly: numbers read back, insertion order, failure, deep
 * nesting, and texts long enough to be cut into blocks or to outgrow a buffer. json::AppendTo is
 * held to the same bytes, placed after what the string already has, and must leave that string
 * alone when it throws.
 */
#include "json/writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

struct Case {
  const char* name;
  Json value;
  std::string bytes;
};

TEST(JsonWrite, WritesEachValueAsTheseExactBytes) {
  // Doubles change form at two limits: 1e-6 is still fixed and 1e-7 is not, 1e20 is fixed and 1e21
  // is not. Digits are the shortest that read back, padded with zeros, so 2^63 as a double ends in
  // 6000 instead of 5808, while the integer limits keep their digits. In bad UTF-8 a valid start
  // cut short gives one U+FFFD (E7 89), but bytes that form no valid start give one each (C0 AF
  // gives two).
  const std::vector<Case> cases = {
      {"null", nullptr, "null"},
      {"true", true, "true"},
      {"false", false, "false"},
      {"empty text", "", R"("")"},
      {"int64 min", std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {"uint64 max", std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
      {"integral double", 3.0, "3"},
      {"negative integral double", -42.0, "-42"},
      {"zero double", 0.0, "0"},
      {"negative zero", -0.0, "-0"},
      {"shortest fraction", 0.1, "0.1"},
      {"sum that is not 0.3", 0.1 + 0.2, "0.30000000000000004"},
      {"1e20 is fixed", 1e20, "100000000000000000000"},
      {"1e21 is exponent", 1e21, "1e+21"},
      {"large exponent", 1.5e300, "1.5e+300"},
      {"1e-6 is fixed", 1e-6, "0.000001"},
      {"1e-7 is exponent", 1e-7, "1e-7"},
      {"negative small", -1.25e-7, "-1.25e-7"},
      {"smallest denormal", 5e-324, "5e-324"},
      {"largest double", std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {"2^53 + 1 as double", 9007199254740993.0, "9007199254740992"},
      {"2^53 + 2 as double", 9007199254740994.0, "9007199254740994"},
      {"2^63 as double", 9223372036854775808.0, "9223372036854776000"},
      {"-2^63 as double", -9223372036854775808.0, "-9223372036854776000"},
      {"2^64 as double", 18446744073709551616.0, "18446744073709552000"},
      {"just below 1e21", 9.999999999999999e20, "999999999999999900000"},
      {"html characters", "<b>&</b>", R"("\u003cb\u003e\u0026\u003c/b\u003e")"},
      {"quote and backslash", "a\"b\\c/", R"("a\"b\\c/")"},
      {"short control escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"other control characters", std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"line and paragraph separators", "a\u2028b\u2029c", R"("a\u2028b\u2029c")"},
      {"non-ASCII unescaped", "牧场 é 😀", "\"牧场 é 😀\""},
      {"lone continuation byte", "a\x80z", "\"a\xEF\xBF\xBDz\""},
      {"truncated sequence is one replacement", "a\xE7\x89z", "\"a\xEF\xBF\xBDz\""},
      {"truncated at the end", "a\xF0\x9F\x98", "\"a\xEF\xBF\xBD\""},
      {"overlong encoding", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"encoded surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"empty list", Json::array(), "[]"},
      {"empty map", Json::object(), "{}"},
      {"list", Json::array({1, "a", nullptr, 2.5}), R"([1,"a",null,2.5])"},
      {"map keys in byte order", Json::object({{"b", 1}, {"a", 2}, {"B", 3}, {"é", 4}, {"z", 5}, {"aa", 6}}),
       "{\"B\":3,\"a\":2,\"aa\":6,\"b\":1,\"z\":5,\"\xC3\xA9\":4}"},
      {"keys escaped", Json::object({{"<k>", 1}}), R"({"\u003ck\u003e":1})"},
      {"nested", Json::object({{"list", Json::array({Json::object(), Json::array()})}, {"m", {{"x", nullptr}}}}),
       R"({"list":[{},[]],"m":{"x":null}})"},
      {"binary as base64", Json::binary({'M', 'a', 'n', 'M', 'a'}), R"("TWFuTWE=")"},
      {"binary of one byte", Json::binary({0xFF}), R"("/w==")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(json::Write(c.value), c.bytes);
  }
}

TEST(JsonWrite, NumbersReadBackTheSame) {
  // Compared with == and no tolerance, so a text with one digit too few fails: 0.1 has to come
  // back as the very same double.
  for (double x : {0.1, 1.0 / 3, 2.0 / 3 * 1e-5, 123456.789e15, 4.35, 1e-300, 9.999999999999999e20, 1e21 - 65536}) {
    auto text = json::FormatNumber(x);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), x) << text;
  }
}

TEST(JsonWrite, RecordsKeepTheirFieldOrder) {
  OrderedJson record;
  record["name"] = "pump";
  record["id"] = 7;
  // ordered_json iterates in insertion order, so name stays before id and z before a. The plain
  // Json type would sort them and put children first.
  record["children"] = OrderedJson::array({OrderedJson{{"z", 1}, {"a", 2}}});
  EXPECT_EQ(json::Write(record), R"({"name":"pump","id":7,"children":[{"z":1,"a":2}]})");

  // A map turned into a record member keeps the map's sorted order.
  std::map<std::string, int> sorted{{"b", 1}, {"a", 2}};
  EXPECT_EQ(json::Write(OrderedJson{{"m", sorted}}), R"({"m":{"a":2,"b":1}})");
}

TEST(JsonWrite, NanOrInfinityFailsTheWholeWrite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The bad number stands alone, last in a list, or two maps down, so valid values may come before
  // it and the write must still throw. The dump() used for the failure message prints such numbers
  // as null and does not throw.
  for (const Json& bad :
       {Json(nan), Json(inf), Json(-inf), Json::array({1, 2, nan}), Json::object({{"a", "ok"}, {"b", {{"c", inf}}}})}) {
    EXPECT_THROW(json::Write(bad), json::WriteError) << bad.dump();
  }
  std::string out = "kept";
  // Key a comes before z, so a valid member precedes the failure. None of it may be left behind
  // the text the caller already had.
  EXPECT_THROW(json::AppendTo(out, Json::object({{"a", 1}, {"z", nan}})), json::WriteError);
  EXPECT_EQ(out, "kept");
  EXPECT_THROW(json::Write(OrderedJson::array({inf})), json::WriteError);
}

TEST(JsonWrite, DeepNestingDoesNotExhaustTheStack) {
  Json v = Json::array();
  // Wraps the innermost array 200000 times, giving 200001 arrays of two brackets each, hence the
  // 400002 bytes expected below. A writer that called itself once per level could run out of stack
  // here.
  for (int i = 0; i < 200000; ++i) v = Json::array({std::move(v)});
  auto text = json::Write(v);
  EXPECT_EQ(text.size(), 2u * 200001);
  EXPECT_EQ(text.substr(0, 3), "[[[");
  // Unwind iteratively as well, so that the test's own destructor stays shallow.
  while (!v.empty()) v = Json(std::move(v[0]));
}

}  // namespace

namespace {

// Each kind of byte that needs care, at every place of a longer text, so that texts read in
// blocks are cut at each point.
TEST(JsonWrite, SpecialBytesAnywhereInALongText) {
  const struct {
    std::string in, out;
  } specials[] = {
      {"\"", "\\\""},
      {"\\", "\\\\"},
      {"<", "\\u003c"},
      {">", "\\u003e"},
      {"&", "\\u0026"},
      {"\n", "\\n"},
      {"\x1f", "\\u001f"},
      {std::string(1, '\0'), "\\u0000"},
      {"\x7f", "\x7f"},
      {" ", " "},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xE2\x80\xA8", "\\u2028"},
      {"\x80", "\xEF\xBF\xBD"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xE7\x89", "\xEF\xBF\xBD"},
  };
  for (const auto& s : specials) {
    for (std::size_t at = 0; at <= 40; ++at) {
      // The 40 filler bytes are split around the special one, which so starts at offsets 0 to 40.
      // A cut sequence such as E7 89 is ended by a z, or by the end of the text when at is 40, and
      // gives one replacement either way.
      const std::string before(at, 'a'), after(40 - at, 'z');
      EXPECT_EQ(json::Write(Json(before + s.in + after)), "\"" + before + s.out + after + "\"")
          << "byte " << static_cast<int>(static_cast<unsigned char>(s.in[0])) << " at " << at;
    }
  }
}

TEST(JsonWrite, WholeNumbersAroundTwoToThe53) {
  // 2^53 - 1 is 9007199254740991, the last point up to which doubles hold every whole number.
  // 4503599627370495.5 lies just under 2^52, where doubles still have halves, so it must keep its
  // fraction and not be taken for whole.
  const std::vector<std::pair<double, std::string>> cases = {
      {9007199254740991.0, "9007199254740991"},
      {-9007199254740991.0, "-9007199254740991"},
      {9007199254740992.0, "9007199254740992"},
      {4503599627370495.5, "4503599627370495.5"},
      {-1.0, "-1"},
      {123456789.0, "123456789"},
  };
  for (const auto& [x, text] : cases) EXPECT_EQ(json::Write(Json(x)), text);
}

TEST(JsonWrite, TextsLargerThanTheKeptBuffer) {
  // One byte over 1 MiB in a single string; the short string after it still needs its escape.
  const std::string big((1u << 20) + 1, 'x');
  const Json value = Json::array({big, "<"});
  const std::string expected = "[\"" + big + "\",\"\\u003c\"]";
  EXPECT_EQ(json::Write(value), expected);
  // A small value written straight after the large one must show nothing left over from it.
  EXPECT_EQ(json::Write(Json::array({1, "a"})), R"([1,"a"])");
  std::string out = "[";
  json::AppendTo(out, value);
  EXPECT_EQ(out, "[" + expected);
}

}  // namespace
