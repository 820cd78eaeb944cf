/*
 * Turns one value of each supported kind into log text and compares the result with a fixed
 * string. The texts are made while the table is built, so the loop at the end compares finished
 * strings and a mismatch shows both sides. Null-like inputs, from a null char pointer to an OK
 * status or an empty cell, share the form <nil>, while sequences come out as [a b] and maps as
 * map[k:v]. A list of arguments is joined with single spaces, and an empty list gives an empty
 * text.
 */
#include "logging/text.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <list>
#include <map>
#include <set>
#include <unordered_map>

#include "db_driver/value.hpp"

namespace {

TEST(LogText, WritesTheDefaultTextForm) {
  using Json = nlohmann::json;
  const std::string blank = "a b";
  const std::optional<int> none;
  const e::Status ok_status;
  const e::Status failed = e::Error{"Error 1062: Duplicate entry"};
  const db_driver::Cell cell = std::int64_t{-5};
  // Inserted out of key order on purpose: an unordered_map iterates in no fixed order, so the
  // expected map[a:2 m:3 z:1] holds only if the keys are sorted before writing.
  const std::unordered_map<std::string, int> unordered{{"z", 1}, {"a", 2}, {"m", 3}};
  struct Case {
    // Owns its text, so a row stays valid after the temporary value it was made from is gone.
    std::string text;
    const char* expected;
  };
  const Case cases[] = {
      {logging::Text("GetDataByName"), "GetDataByName"},
      {logging::Text(blank), "a b"},
      {logging::Text(std::string_view("view")), "view"},
      {logging::Text('c'), "c"},
      {logging::Text(static_cast<const char*>(nullptr)), "<nil>"},
      {logging::Text(42), "42"},
      {logging::Text(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {logging::Text(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {logging::Text(3.0), "3"},
      {logging::Text(0.1), "0.1"},
      {logging::Text(std::numeric_limits<double>::quiet_NaN()), "NaN"},
      {logging::Text(-std::numeric_limits<double>::infinity()), "-Inf"},
      {logging::Text(true), "true"},
      {logging::Text(false), "false"},
      {logging::Text(e::Error{"connection refused", 2003}), "connection refused"},
      {logging::Text(failed), "Error 1062: Duplicate entry"},
      {logging::Text(ok_status), "<nil>"},
      {logging::Text(std::monostate{}), "<nil>"},
      {logging::Text(std::nullopt), "<nil>"},
      {logging::Text(nullptr), "<nil>"},
      {logging::Text(none), "<nil>"},
      {logging::Text(std::optional<std::string>("x")), "x"},
      {logging::Text(cell), "-5"},
      {logging::Text(db_driver::Cell{}), "<nil>"},
      {logging::Text(db_driver::Arg{db_driver::Secret{"hunter2"}}), "***"},
      {logging::Text(db_driver::LocalDateTime{2021, 3, 5, 14, 7, 9, 0}).substr(0, 19), "2021-03-05T14:07:09"},
      {logging::Text(std::map<std::string, int>{{"b", 2}, {"a", 1}}), "map[a:1 b:2]"},
      {logging::Text(unordered), "map[a:2 m:3 z:1]"},
      {logging::Text(std::map<int, std::vector<int>>{{10, {1, 2}}, {9, {}}}), "map[9:[] 10:[1 2]]"},
      {logging::Text(std::map<std::string, int>{}), "map[]"},
      {logging::Text(std::vector<std::string>{"a", "b"}), "[a b]"},
      {logging::Text(std::vector<std::vector<int>>{{1}, {2, 3}}), "[[1] [2 3]]"},
      {logging::Text(std::list<double>{1.5, 2}), "[1.5 2]"},
      {logging::Text(std::set<int>{3, 1}), "[1 3]"},
      {logging::Text(std::vector<int>{}), "[]"},
      {logging::Text(std::filesystem::path("runtime/logs/")), "runtime/logs/"},
      {logging::Text(Json{{"b", "<x>"}, {"a", 1.0}}), R"({"a":1,"b":"\u003cx\u003e"})"},
      {logging::Text(Json::array({1, std::numeric_limits<double>::quiet_NaN()})), "[1,null]"},
      {logging::TextList(), ""},
      {logging::TextList("GetDataByName", 42, std::vector<int>{1, 2}), "GetDataByName 42 [1 2]"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

}  // namespace
