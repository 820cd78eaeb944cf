// Log-in through the service's router against the real database.
#include "auth/auth.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "auth/token/md5.hpp"
#include "auth/token/token.hpp"
#include "routers/request.hpp"
#include "routers/router.hpp"
#include "setting/setup.hpp"
#include "support/fake_http.hpp"
#include "support/services.hpp"
#include "support/users_schema.hpp"

namespace {

const std::string kSecret = "login-test-secret";

// n counts copies of the whole string, so with a Chinese character of three UTF-8 bytes it counts
// characters, not bytes.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class LoginTest : public ::testing::Test {
 protected:
  setting::Loaded settings_;  // handed to the services
  void SetUp() override {
    schema_ = users_schema::SchemaOfThisTest();
    // Three kinds of account: alice is enabled with 1, bob is disabled with 0, and the user with
    // the 50-character name has enable 2. Passwords are stored as their MD5 digests, so the cases
    // can send the plain text and also try the digest itself.
    engine_ = users_schema::Open(
        schema_, {"INSERT INTO `user` (`id`,`username`,`password`,`enable`) VALUES (2,'alice','" +
                      auth::token::EncodeMD5("pw-1") + "',1),(3,'bob','" + auth::token::EncodeMD5("pw-2") +
                      "',0),(4,'" + Repeat("用", 50) + "','" + auth::token::EncodeMD5("pw-3") + "',2)",
                  "INSERT INTO `user_role` VALUES (2,1)"});
    settings_.app.JwtSecret = kSecret;
    settings_.app.JwtIssuer = "";
    settings_.server.RunMode = "test";
    settings_.current_path = ::testing::TempDir();
  }

  // Builds a new router on each call from the current settings_ and engine_, so a test changes
  // either one first and then posts. The routes' console lines are captured to keep them out of
  // the test output, and the context is returned with its response filled in.
  http::Context Post(const std::string& path, const std::string& body) {
    auto router = routers::InitRouter(testsvc::Services(settings_, testsvc::Store(engine_))).value();
    auto ctx = testreq::Request("POST", path, {{"Content-Type", "application/json"}});
    ctx.body = body;
    ::testing::internal::CaptureStdout();
    router.Handle(ctx);
    ::testing::internal::GetCapturedStdout();
    return ctx;
  }

  // Replaced by the test that needs an unreachable database; Post picks up whichever engine is
  // here.
  std::shared_ptr<db_driver::Engine> engine_;
  std::string schema_;
};

struct LoginCase {
  const char* name;
  std::string body;
  int status;
  std::string answer;  // the whole body
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the raw contents
// of the struct.
void PrintTo(const LoginCase& c, std::ostream* os) { *os << c.name; }

class LoginTable : public LoginTest, public ::testing::WithParamInterface<LoginCase> {};

// A wrong password, an unknown user, a disabled user and empty fields share this answer, so the
// reply does not tell which of them it was. The failure shows only in the text, as the code stays
// 200.
const std::string kWrong = R"({"code":200,"data":"用户名或密码错误","msg":"Token错误"})";
const std::string kBadBody = R"({"code":400,"data":null,"msg":"请求参数错误"})";

// The record expected for one field over the limit. The value must be given as it stands in the
// JSON text, already escaped, and is empty for the password, which must not be echoed.
std::string TooLong(const std::string& key, const std::string& value) {
  return R"({"Message":"最长为100字符","Key":")" + key + R"(","Name":")" + key + R"(","Field":"","Tmpl":"","Value":")" +
         value + R"(","LimitValue":100})";
}

// Compares the whole body as text, so member order and escaping count as well.
TEST_P(LoginTable, Answers) {
  const auto& c = GetParam();
  auto ctx = Post("/auth", c.body);
  EXPECT_EQ(ctx.response.status, c.status) << c.name;
  EXPECT_EQ(testreq::Body(ctx), c.answer) << c.name;
}

// The length limit counts characters: 100 three-byte characters make 300 bytes and still reach the
// password check, where they fail as an unknown user, while 101 are refused with a record. With
// both fields too long, one answer lists both records, username first. Wrong member types and
// bodies that are no object end in 400 before any check of the user.
INSTANTIATE_TEST_SUITE_P(
    Logins, LoginTable,
    ::testing::Values(
        LoginCase{"wrong password", R"({"username":"alice","password":"pw-2"})", 200, kWrong},
        LoginCase{"unknown user", R"({"username":"carol","password":"pw-1"})", 200, kWrong},
        LoginCase{"disabled user", R"({"username":"bob","password":"pw-2"})", 200, kWrong},
        LoginCase{"empty fields", R"({})", 200, kWrong},
        LoginCase{"digest given as password",
                  R"({"username":"alice","password":")" + auth::token::EncodeMD5("pw-1") + "\"}", 200, kWrong},
        LoginCase{"100 characters pass the check", R"({"username":")" + Repeat("用", 100) + R"(","password":"x"})", 200,
                  kWrong},
        LoginCase{"101 characters", R"({"username":")" + Repeat("用", 101) + R"(","password":"x"})", 500,
                  R"({"code":500,"data":[)" + TooLong("username", Repeat("用", 101)) + R"(],"msg":"新增对象失败"})"},
        LoginCase{"both too long, password not echoed",
                  R"({"username":")" + Repeat("a", 101) + R"(","password":")" + Repeat("p", 101) + "\"}", 500,
                  R"({"code":500,"data":[)" + TooLong("username", Repeat("a", 101)) + "," + TooLong("password", "") +
                      R"(],"msg":"新增对象失败"})"},
        LoginCase{
            "value escaped in the record", R"({"username":")" + Repeat("<", 101) + R"(","password":""})", 500,
            R"({"code":500,"data":[)" + TooLong("username", Repeat("\\u003c", 101)) + R"(],"msg":"新增对象失败"})"},
        LoginCase{"not JSON", "username=alice&password=pw-1", 400, kBadBody},
        LoginCase{"empty body", "", 400, kBadBody},
        LoginCase{"an array", R"([{"username":"alice","password":"pw-1"}])", 400, kBadBody},
        LoginCase{"password a number", R"({"username":"alice","password":1})", 400, kBadBody},
        LoginCase{"id a text", R"({"id":"1","username":"alice","password":"pw-1"})", 400, kBadBody},
        LoginCase{"role_id a fraction", R"({"role_id":1.5,"username":"alice","password":"pw-1"})", 400, kBadBody}),
    [](const auto& test_info) {
      // Test names may hold only letters, digits and underscores, so every other character becomes
      // an underscore; two case names must not become equal that way.
      std::string n = test_info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// The token of a successful answer, checked as the middleware would.
void ExpectTokenFor(const http::Context& ctx, const std::string& username) {
  EXPECT_EQ(ctx.response.status, 200);
  auto answer = nlohmann::json::parse(testreq::Body(ctx));
  EXPECT_EQ(answer["code"], 200);
  EXPECT_EQ(answer["msg"], "ok");
  // ASSERT leaves this function at once, so the text is not taken from a member that is no string.
  ASSERT_TRUE(answer["data"]["token"].is_string()) << answer.dump();
  // The token is the only member of data.
  EXPECT_EQ(answer["data"].size(), 1u);
  // Uses the secret and the empty issuer that SetUp put in the settings, and the real clock, since
  // the expiry is counted from the time of the log-in.
  auto check = auth::token::ParseToken(answer["data"]["token"].get<std::string>(), auth::token::Signing{kSecret, ""},
                                       clocks::SystemClock());
  EXPECT_TRUE(check.valid()) << check.error();
  EXPECT_EQ(check.claims.username, username);
}

TEST_F(LoginTest, RightPasswordGivesATokenOnBothRoutes) {
  // The id 7 differs from alice's row, which is 2, and CaptchaKey is an extra member; neither
  // keeps the log-in from succeeding, and the token carries the user name.
  ExpectTokenFor(Post("/auth", R"({"id":7,"username":"alice","password":"pw-1","CaptchaKey":"k","role_id":1})"),
                 "alice");
  ExpectTokenFor(Post("/manage/api/login", R"({"username":"alice","password":"pw-1"})"), "alice");
  // This user has enable 2, so a value other than 1 can still log in; of the values tried here
  // only 0 bars the user.
  ExpectTokenFor(Post("/auth", R"({"username":")" + Repeat("用", 50) + R"(","password":"pw-3"})"), Repeat("用", 50));
}

TEST_F(LoginTest, EmptySecretAnswersTheSigningFailure) {
  // The password is right, so the request gets past the check of the user and fails only when the
  // token is to be signed.
  settings_.app.JwtSecret = "";
  auto ctx = Post("/auth", R"({"username":"alice","password":"pw-1"})");
  EXPECT_EQ(ctx.response.status, 500);
  EXPECT_EQ(testreq::Body(ctx),
            R"({"code":500,"data":{"Message":"JwtSecret is empty: tokens cannot be signed"},"msg":"Token生成失败"})");
}

TEST_F(LoginTest, DatabaseDownAnswersTheCheckFailure) {
  auto options = testdb::Options(schema_);
  // Nothing listens on this port. Create must still succeed for the test to go on, so the failure
  // appears only when the log-in needs the database.
  options.port = static_cast<unsigned>(fakehttp::ClosedPort());
  engine_ = db_driver::Engine::Create(options).value();
  auto ctx = Post("/auth", R"({"username":"alice","password":"pw-1"})");
  EXPECT_EQ(ctx.response.status, 500);
  auto answer = nlohmann::json::parse(testreq::Body(ctx));
  EXPECT_EQ(answer["code"], 500);
  EXPECT_EQ(answer["msg"], "Token鉴权失败");
  EXPECT_TRUE(answer["data"]["Message"].is_string()) << answer.dump();
  // The error text passed on from the database layer must not carry the password that was sent.
  EXPECT_EQ(testreq::Body(ctx).find("pw-1"), std::string::npos);
}

}  // namespace
