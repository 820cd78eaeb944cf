// GET /authdata/userinfo and POST /authdata/logout through the service's router.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "auth/token/token.hpp"
#include "routers/request.hpp"
#include "routers/router.hpp"
#include "setting/setup.hpp"
#include "support/services.hpp"
#include "support/users_schema.hpp"

namespace {

// SetUp opens a database engine on the schema of the running test and fills it with three users
// and their roles, and the tests then send requests through a router built from settings_ and
// engine_. Call signs a token for the given username with the same settings the router receives,
// so the token check passes and the answer depends on the rows. Userinfo parses the body of such
// an answer. Because Call builds its router at request time, a test can replace engine_ first and
// have the request use the replacement.
class UserinfoTest : public ::testing::Test {
 protected:
  setting::Loaded settings_;  // handed to the services
  void SetUp() override {
    settings_.app.JwtSecret = "userinfo-secret";
    settings_.server.RunMode = "test";
    settings_.current_path = ::testing::TempDir();
    // The rows cover the cases the tests tell apart: alice is enabled with roles 1, 2 and the
    // disabled 3, carol is enabled without roles, and bob is disabled but has a role. Role 1 is
    // not inserted here although an answer names it admin, so it has to come from what Open sets
    // up.
    engine_ = users_schema::Open(
        users_schema::SchemaOfThisTest(),
        {"INSERT INTO `role` VALUES (2,'clerk',1),(3,'retired',0)",
         "INSERT INTO `user` (`id`,`username`,`password`,`empid`,`enable`,`created_on`,`modified_on`) "
         "VALUES (2,'alice','x',7,1,NULL,1700000000),(3,'carol','x',-1,1,5,5),(4,'bob','x',-1,0,5,5)",
         "INSERT INTO `user_role` VALUES (2,1),(2,2),(2,3),(4,1)"});
  }

  http::Context Call(const std::string& method, const std::string& target, const std::string& user) {
    auto router = routers::InitRouter(testsvc::Services(settings_, testsvc::Store(engine_))).value();
    auto ctx = testreq::Request(
        method, target,
        {{"token",
          auth::token::GenerateToken(user, auth::token::SigningOf(settings_.app), clocks::SystemClock()).value()}});
    ::testing::internal::CaptureStdout();
    router.Handle(ctx);
    ::testing::internal::GetCapturedStdout();
    // This holds for failed lookups too: they are told apart by the body, where data is null, not
    // by the HTTP status.
    EXPECT_EQ(ctx.response.status, 200);
    return ctx;
  }
  nlohmann::json Userinfo(const std::string& user) {
    return nlohmann::json::parse(testreq::Body(Call("GET", "/authdata/userinfo", user)));
  }

  std::shared_ptr<db_driver::Engine> engine_;
};

TEST_F(UserinfoTest, UserWithRolesWithoutPassword) {
  auto answer = Userinfo("alice");
  ASSERT_TRUE(answer["data"].is_object()) << answer.dump();
  // The roles are copied out before the erase and compared separately, so the test does not depend
  // on the order in which they are returned.
  auto roles = answer["data"]["role"];
  answer["data"].erase("role");
  // alice's created_on is NULL in the table and the key is absent here, whereas carol's 5 appears
  // in her answer. The password is absent as well. Parsed objects dump with sorted keys, which
  // makes comparing the text reliable.
  EXPECT_EQ(answer.dump(), R"({"code":200,"data":{"deleted_on":0,"empid":7,"enable":1,"id":2,"modified_on":1700000000,)"
                           R"("sort":0,"username":"alice"},"msg":"ok"})");
  ASSERT_TRUE(roles.is_array());
  std::vector<std::string> texts;
  for (const auto& r : roles) texts.push_back(r.dump());
  std::sort(texts.begin(), texts.end());
  // alice is linked to three roles, but 3 is stored with a 0 as its last value and must not be
  // listed, leaving 1 and 2.
  EXPECT_EQ(texts, (std::vector<std::string>{R"({"id":1,"name":"admin"})", R"({"id":2,"name":"clerk"})"}));
}

TEST_F(UserinfoTest, UserWithoutRolesHasRoleNull) {
  EXPECT_EQ(testreq::Body(Call("GET", "/authdata/userinfo", "carol")),
            R"({"code":200,"data":{"created_on":5,"deleted_on":0,"empid":-1,"enable":1,"id":3,"modified_on":5,)"
            R"("role":null,"sort":0,"username":"carol"},"msg":"ok"})");
}

TEST_F(UserinfoTest, DisabledOrMissingUserHasDataNull) {
  const std::string none = R"({"code":200,"data":null,"msg":"ok"})";
  EXPECT_EQ(testreq::Body(Call("GET", "/authdata/userinfo", "bob")), none);
  EXPECT_EQ(testreq::Body(Call("GET", "/authdata/userinfo", "nobody")), none);

  // Disabled after the token was issued: the token still passes, the user information is gone.
  auto router = routers::InitRouter(testsvc::Services(settings_, testsvc::Store(engine_))).value();
  const std::string token =
      auth::token::GenerateToken("alice", auth::token::SigningOf(settings_.app), clocks::SystemClock()).value();
  // This has to run after the token is signed and before the requests are handled, so both
  // requests carry a token older than the change.
  testdb::Run(users_schema::SchemaOfThisTest(), {"UPDATE `user` SET `enable` = 0 WHERE `username` = 'alice'"});
  auto info = testreq::Request("GET", "/authdata/userinfo", {{"token", token}});
  auto logout = testreq::Request("POST", "/authdata/logout", {{"token", token}});
  ::testing::internal::CaptureStdout();
  router.Handle(info);
  router.Handle(logout);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(testreq::Body(info), none);
  // Unlike the user information, the logout answer keeps its data object, with empty strings, for
  // a disabled user.
  EXPECT_EQ(testreq::Body(logout), R"({"code":200,"data":{"avatar":"","introduction":"","name":""},"msg":"ok"})");
}

TEST_F(UserinfoTest, DatabaseDownHasDataNull) {
  auto options = testdb::Options(users_schema::SchemaOfThisTest());
  options.database = "t_no_such_schema_here";
  // Create has to succeed even though the schema does not exist, since value() is taken from it;
  // the failure then arises while the request is handled and ends as null data.
  engine_ = db_driver::Engine::Create(options).value();
  EXPECT_EQ(testreq::Body(Call("GET", "/authdata/userinfo", "alice")), R"({"code":200,"data":null,"msg":"ok"})");
}

TEST_F(UserinfoTest, RoutesNeedAToken) {
  auto router = routers::InitRouter(testsvc::Services(settings_, testsvc::Store(engine_))).value();
  for (auto [method, target] : {std::pair{"GET", "/authdata/userinfo"}, std::pair{"POST", "/authdata/logout"}}) {
    // No token header is passed, so both routes must answer with code 400 in the body before doing
    // their work.
    auto ctx = testreq::Request(method, target);
    ::testing::internal::CaptureStdout();
    router.Handle(ctx);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(testreq::Body(ctx), R"({"code":400,"data":null,"msg":"登录超时"})") << target;
  }
}

}  // namespace
