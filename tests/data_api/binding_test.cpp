/*
 * Checks how a statement's parameter list and a JSON body become the values bound to it.
 * BindJsonParams yields the values twice, in the same order: as plain texts and as arguments for
 * the driver, where sensitive ones are wrapped as secrets. Values come by name from "parammaps" or
 * by position from "params", and the login name always comes from the caller. The masking tests
 * cover what may appear in logs.
 */
#include "data_api/binding.hpp"

#include <gtest/gtest.h>

#include "app/request_values.hpp"

namespace {

struct Case {
  // Becomes the end of the test's name, so it must be unique and made of letters and digits only.
  const char* name;
  const char* params;  // the statement's parameter list
  const char* body;
  bool logged_in;
  std::vector<std::string> texts;
};

class Binding : public testing::TestWithParam<Case> {};

TEST_P(Binding, BindsTheTextsInOrder) {
  const Case& c = GetParam();
  auto bound = data_api::BindJsonParams(c.params, app::ParseBody(c.body), c.logged_in ? "alice" : "");
  EXPECT_EQ(bound.texts, c.texts);
  // Stops the test before the loop could index past the end of args.
  ASSERT_EQ(bound.args.size(), c.texts.size());
  for (std::size_t i = 0; i < c.texts.size(); ++i) {
    const auto* s = std::get_if<std::string>(&bound.args[i]);
    const auto* secret = std::get_if<db_driver::Secret>(&bound.args[i]);
    ASSERT_TRUE(s || secret);
    EXPECT_EQ(s ? *s : secret->text, c.texts[i]);
  }
}

// A name missing from "parammaps" binds an empty text, but a JSON null binds the text "null".
// Positional values are all bound, even beyond the list: one name and three values give three
// texts, with 2.50 written as "2.5". A login name sent by the client is replaced in both forms, by
// an empty text when nobody is logged in.
INSTANTIATE_TEST_SUITE_P(
    Cases, Binding,
    testing::Values(
        Case{"ByName", "pastureId, jwt_username", R"({"parammaps":{"pastureId":3}})", true, {"3", "alice"}},
        Case{"NoLogin", "pastureId,jwt_username", R"({"parammaps":{"pastureId":3}})", false, {"3", ""}},
        Case{"LoginAnyCase", "JWT_UserName", R"({"parammaps":{"JWT_UserName":"mallory"}})", true, {"alice"}},
        Case{"ClientLoginIgnored", "jwt_username", R"({"parammaps":{"jwt_username":"mallory"}})", false, {""}},
        Case{"EmptyPiecesKept", "a,,b", R"({"parammaps":{"a":"x","b":[1, 2]}})", false, {"x", "", "[1,2]"}},
        Case{"NamesAreCaseSensitive", "A", R"({"parammaps":{"a":"x"}})", false, {""}},
        Case{"OnlyBlanksTrimmed", " a\t", R"({"parammaps":{"a\t":"tab"}})", false, {"tab"}},
        Case{"NullBindsNull", "a", R"({"parammaps":{"a":null}})", false, {"null"}},
        Case{"EmptyList", "", R"({"parammaps":{"a":1}})", false, {}},
        Case{"ParammapsNoObject", "a,b", R"({"parammaps":5})", false, {"", ""}},
        Case{"ParammapsWins", "a", R"({"parammaps":{"a":1},"params":[7,8]})", false, {"1"}},
        Case{"Positional", "a", R"({"params":[7,"x",2.50]})", false, {"7", "x", "2.5"}},
        Case{"PositionalLogin", "id,jwt_username", R"({"params":[7,"mallory"]})", true, {"7", "alice"}},
        Case{"PositionalLoginNoToken", "id,jwt_username", R"({"params":[7,"mallory"]})", false, {"7", ""}},
        Case{"ParamsNoArray", "a", R"({"params":{"a":1}})", false, {}},
        Case{"Neither", "a,b", R"({"other":1})", false, {}}, Case{"NotJson", "a", "{", false, {}}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// Sensitive words count in any case and inside longer names, as in oldPwd or x_token, and in
// nested objects too.
TEST(BindingMask, SensitiveNamesAreSecretsAndMaskedInLogs) {
  auto body = app::ParseBody(
      R"({"parammaps":{"user":"u","PassWord":"p1","oldPwd":"p2","apiSecret":"s","Token":"t","n":{"x_token":"t2"}}})");
  auto bound = data_api::BindJsonParams("user,PassWord,oldPwd,apiSecret,Token", body, "");
  ASSERT_EQ(bound.args.size(), 5u);
  EXPECT_TRUE(std::holds_alternative<std::string>(bound.args[0]));
  for (std::size_t i = 1; i < 5; ++i) EXPECT_TRUE(std::holds_alternative<db_driver::Secret>(bound.args[i])) << i;
  EXPECT_EQ(bound.LogText(), "[u *** *** *** ***]");
  EXPECT_EQ(data_api::MaskedParammaps(body),
            R"({"PassWord":"***","Token":"***","apiSecret":"***","n":{"x_token":"***"},"oldPwd":"***","user":"u"})");

  // A positional value is masked by the name at its place in the list, so the third, which has no
  // name, is logged as it is.
  auto positional = data_api::BindJsonParams("user,password", app::ParseBody(R"({"params":["u","p","extra"]})"), "");
  EXPECT_EQ(positional.LogText(), "[u *** extra]");
  // The texts keep the password readable; only LogText masks it.
  EXPECT_EQ(positional.texts, (std::vector<std::string>{"u", "p", "extra"}));
}

// A list with n commas gives n + 1 names, empty ones included, so that the positions still match
// the statement; only the empty list gives none. Tabs are not trimmed.
TEST(SplitParamNames, SplitsAtCommasAndTrimsSpaces) {
  using Names = std::vector<std::string>;
  const std::pair<const char*, Names> cases[] = {
      {"", {}},          {"a", {"a"}}, {" a , b ", {"a", "b"}},      {"a,,b", {"a", "", "b"}}, {",", {"", ""}},
      {"a,", {"a", ""}}, {" ", {""}},  {"\ta ,b\t", {"\ta", "b\t"}},
  };
  for (const auto& [list, names] : cases) EXPECT_EQ(data_api::SplitParamNames(list), names) << '"' << list << '"';
}

}  // namespace
