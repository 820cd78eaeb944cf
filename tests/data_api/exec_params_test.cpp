// Parameter values of the statement-tree executor.
#include "data_api/exec_params.hpp"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// Strings and numbers turn into text, while booleans, null, arrays and objects give an empty text.
// 18446744073709551615 is the largest unsigned 64-bit value and would come out negative if read as
// signed; 16777217 is the first whole number a 32-bit float cannot hold, so it checks that the
// double keeps its precision.
TEST(ExecParams, ResultValuesAsText) {
  const std::vector<std::pair<json, std::string>> cases = {
      {"text", "text"},
      {42, "42"},
      {-7, "-7"},
      {json(18446744073709551615u), "18446744073709551615"},
      {2.5, "2.5"},
      {123456.789, "123456.789"},
      {16777217.0, "16777217"},
      {0.1, "0.1"},
      {true, ""},
      {nullptr, ""},
      {json::array({1}), ""},
      {json::object(), ""},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(data_api::interfacetostring(value), text) << value.dump();
}

// The member is what follows the word common and a dot, whatever the letter case and whether or
// not text stands in front. An empty member still counts as a reference, while nullopt means the
// text is none.
TEST(ExecParams, CommonReferences) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"common.a", "a"},           {"@common.a", "a"},       {"@CoMmOn.a.b", "a.b"},
      {"x@common.a", "a"},         {"common.", ""},          {"commons.a", std::nullopt},
      {".a@common", std::nullopt}, {"common", std::nullopt}, {"@row.a", std::nullopt},
  };
  for (const auto& [text, member] : cases) {
    auto got = data_api::CommonMember(text);
    EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, member) << text;
  }
}

// The first holder of the name decides: @a.f takes the first element of that array and gives 1,
// and a2, which carries the same name, is not reached. A reference that finds nothing gives an
// empty text, not an error. For d the text in FieldTimes replaces the ISO time in the row.
TEST(ExecParams, ReferencesFindTheFirstHolderOfTheName) {
  json a = {{"resultname", "a"}, {"resultmaps", json::array({{{"f", 1}}, {{"f", 2}}})}};
  json b = {{"resultname", "b"}, {"resultmaps", {{"f", "obj"}}}};
  json a2 = {{"resultname", "a"}, {"resultmaps", {{"f", "second"}}}};
  json skipped = {{"resultname", "c"}, {"resultmaps", "text"}};
  json c = {{"resultname", "c"}, {"resultmaps", json::array()}};
  data_api::FieldTimes times = {{"t", "2024-05-06 07:08:09"}};
  json d = {{"resultname", "d"}, {"resultmaps", json::array({{{"t", "2024-05-06T07:08:09+08:00"}}})}};
  std::vector<data_api::Holder> holders = {{&a, nullptr},       {&b, nullptr}, {&a2, nullptr},
                                           {&skipped, nullptr}, {&c, nullptr}, {&d, &times}};
  json maps = {{"a", "@a.f"}, {"b", "@b.f"},    {"cx", "@c.f"},    {"d", "@d.t"},   {"lit", "plain"},
               {"num", 2.9},  {"odd", "x.y@a"}, {"none", "@zz.f"}, {"nul", nullptr}};
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a", "1"},       {"b", "obj"},    {"cx", ""},  {"d", "2024-05-06 07:08:09"},
      {"lit", "plain"}, {"num", "2.9"},  {"odd", ""}, {"none", ""},
      {"nul", ""},      {"missing", ""},
  };
  for (const auto& [name, text] : cases) EXPECT_EQ(data_api::getParamValue(maps, name, holders), text) << name;
}

TEST(ExecParams, ResolutionOrder) {
  json common = {{"p", "from-common"}, {"blank", ""}, {"n", 5}};
  json top = {{"resultname", "row"}, {"resultmaps", {{"f", "from-top"}}}};
  json sibling = {{"resultname", "row"}, {"resultmaps", json::array({{{"g", "from-sibling"}}})}};
  json parent = {{"f", "from-parent"}, {"n", 3}};
  std::vector<data_api::Holder> tops = {{&top, nullptr}};
  std::vector<data_api::Holder> siblings = {{&sibling, nullptr}};
  json maps = {{"c", "@common.p"}, {"f", "@row.f"}, {"g", "@row.g"}, {"blank", "@common.blank"}, {"n", "@common.n"}};
  // The child scope also has a parent row and siblings. The parent row is asked before the top
  // results, so @row.f gives from-parent although a holder named row has an f too.
  data_api::ParamScope child{common, tops, &parent, &siblings};
  data_api::ParamScope top_level{common, tops};
  EXPECT_EQ(data_api::ResolveParam(maps, "c", child).value(), "from-common");
  EXPECT_EQ(data_api::ResolveParam(maps, "f", child).value(), "from-parent");
  EXPECT_EQ(data_api::ResolveParam(maps, "f", top_level).value(), "from-top");
  EXPECT_EQ(data_api::ResolveParam(maps, "g", child).value(), "from-sibling");
  EXPECT_EQ(data_api::ResolveParam(maps, "blank", child).value(), "");
  // The common member n is a number, not a text, and yields no value; the parent row's own n of 3
  // is no fallback.
  EXPECT_FALSE(data_api::ResolveParam(maps, "n", child));
}

}  // namespace
