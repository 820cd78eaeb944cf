// The token middleware in front of a group, with tokens made here.
#include "auth/jwt.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "http/router.hpp"
#include "routers/request.hpp"
#include "support/services.hpp"
#include "support/tokens.hpp"

namespace {

const std::string kSecret = "middleware-secret";

// Real time in whole seconds since 1970; the tokens' times are set relative to it.
std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The offset is in seconds from now: 3600 leaves the token an hour, -2 makes it already expired.
std::string Claims(const std::string& user, std::int64_t exp_offset) {
  return R"({"username":")" + user + R"(","exp":)" + std::to_string(Now() + exp_offset) + "}";
}

struct TokenCase {
  const char* name;
  std::string header;  // header name, "" for none
  std::string token;
  std::string answer;  // "" when the handler runs
};

// The refusal's code stands in the body only, as the HTTP status stays 200. 400 means no token was
// given, 20002 an expired one, and 20001 covers the other faults.
std::string Refusal(int code) { return R"({"code":)" + std::to_string(code) + R"(,"data":null,"msg":"登录超时"})"; }

// Built anew on each call: once for the count, again for the names, and again inside each test, so
// the expiry times count from the moment the test runs. A token that is both expired and badly
// signed gets 20001; 20002 is kept for one whose only fault is its expiry.
std::vector<TokenCase> Cases() {
  const std::string good = tokens::Signed(Claims("alice", 3600), kSecret);
  return {
      {"absent", "", "", Refusal(400)},
      {"empty", "token", "", Refusal(400)},
      {"valid", "token", good, ""},
      {"header in other case", "Token", good, ""},
      {"valid HS512", "TOKEN", tokens::Signed(Claims("alice", 3600), kSecret, "HS512"), ""},
      {"expired", "token", tokens::Signed(Claims("alice", -2), kSecret), Refusal(20002)},
      {"expired, badly signed", "token", tokens::Signed(Claims("alice", -2), "other"), Refusal(20001)},
      {"signed without the secret", "token", tokens::Signed(Claims("alice", 3600), ""), Refusal(20001)},
      {"altered claims", "token", tokens::Replace(good, 1, Claims("root", 3600)), Refusal(20001)},
      {"alg none", "token",
       tokens::Replace(tokens::Make(R"({"alg":"none","typ":"JWT"})", Claims("alice", 3600), ""), 2, ""),
       Refusal(20001)},
      {"RS256", "token", tokens::Signed(Claims("alice", 3600), kSecret, "RS256"), Refusal(20001)},
      {"one part", "token", "abc", Refusal(20001)},
      {"malformed parts", "token", "a.b.c", Refusal(20001)},
      {"username a number", "token", tokens::Signed(R"({"username":1})", kSecret), Refusal(20001)},
      {"exp a text", "token", tokens::Signed(R"({"username":"alice","exp":"soon"})", kSecret), Refusal(20001)},
      {"not yet valid", "token",
       tokens::Signed(R"({"username":"alice","nbf":)" + std::to_string(Now() + 600) + "}", kSecret), Refusal(20001)},
  };
}

// The parameter is an index into Cases(), not the case itself, so the tokens are made when the
// test runs.
class JwtMiddleware : public ::testing::TestWithParam<int> {
 protected:
  setting::Loaded settings_;  // handed to the services
  void SetUp() override { settings_.app.JwtSecret = kSecret; }

  // Runs a request through a group guarded by the middleware; the handler answers the login name.
  http::Context Get(const std::string& header, const std::string& token) {
    http::Router router;
    auto group = router.Group("/authdata");
    group.Use(auth::JWT(testsvc::Services(settings_)));
    group.GET("/who", [this](http::Context& c) {
      handler_ran_ = true;
      // The fallback text tells a name that was never set from one that is empty.
      c.text(200, c.get("jwt_username").value_or("<unset>"));
    });
    // An empty header name sends no token header at all, which is a different case from a header
    // with an empty value.
    auto ctx = header.empty() ? testreq::Request("GET", "/authdata/who")
                              : testreq::Request("GET", "/authdata/who", {{header, token}});
    router.Handle(ctx);
    return ctx;
  }

  // Set by the handler and never reset, so it speaks for one call of Get in a test.
  bool handler_ran_ = false;
};

TEST_P(JwtMiddleware, AnswersEachToken) {
  const auto c = Cases().at(GetParam());
  auto ctx = Get(c.header, c.token);
  EXPECT_EQ(ctx.response.status, 200) << c.name;
  // The handler must run exactly when no refusal is expected; a right body alone would not prove
  // that the request was stopped.
  EXPECT_EQ(handler_ran_, c.answer.empty()) << c.name;
  EXPECT_EQ(testreq::Body(ctx), c.answer.empty() ? "alice" : c.answer) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Tokens, JwtMiddleware, ::testing::Range(0, static_cast<int>(Cases().size())),
                         [](const auto& test_info) {
                           std::string n = Cases().at(test_info.param).name;
                           // Spaces and commas are not allowed in test names.
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// A plain TEST_F on the parameterised fixture: it runs once and must not call GetParam().
TEST_F(JwtMiddleware, EmptySecretRefusesEveryToken) {
  settings_.app.JwtSecret = "";
  // Signed with the same empty key that is configured, so the signatures would agree; the refusal
  // has to come from the secret being empty.
  auto ctx = Get("token", tokens::Signed(Claims("alice", 3600), ""));
  EXPECT_FALSE(handler_ran_);
  EXPECT_EQ(testreq::Body(ctx), Refusal(20001));
}

}  // namespace
