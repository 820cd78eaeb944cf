// POST /getopenid/:code through the service's router, against a fake sign-in service.
#include "auth/openid.hpp"

#include <gtest/gtest.h>

#include "routers/request.hpp"
#include "routers/router.hpp"
#include "setting/setup.hpp"
#include "support/fake_http.hpp"
#include "support/services.hpp"

namespace {

// A distinctive text, so that finding it in the console output can only mean that the secret was
// printed.
const std::string kSecret = "mini-secret-42";

class GetOpenIDTest : public ::testing::Test {
 protected:
  setting::Loaded settings_;  // handed to the services
  void SetUp() override {
    settings_.server.RunMode = "test";
    settings_.server.WXminiAppid = "wx1";
    settings_.server.WXminiSecret = kSecret;
    settings_.current_path = ::testing::TempDir();
  }

  // Sets the base address before the router is built, then serves one request. Each call also
  // checks that the answer's status is 200 and that nothing printed contains the secret.
  std::string Post(const std::string& base, const std::string& target) {
    settings_.server.WXminiUrl = base;
    auto router = routers::InitRouter(testsvc::Services(settings_)).value();
    auto ctx = testreq::Request("POST", target);
    // The code comes from the path; this body must make no difference.
    ctx.body = R"({"ignored":true})";
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    router.Handle(ctx);
    console_ = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ctx.response.status, 200);
    // The secret is part of the address that is called, so logging that address in full, even in
    // an error line, would fail here.
    EXPECT_EQ(console_.find(kSecret), std::string::npos) << console_;
    return testreq::Body(ctx);
  }
  std::string console_;
};

// The path's a%26b=c is the code a&b=c, which must be escaped again in the outgoing query as
// a%26b%3Dc; a bare & would end js_code after the a. The session key and the union id must not
// reach the caller.
TEST_F(GetOpenIDTest, AnswersTheOpenidOnly) {
  fakehttp::Server wx(200, R"({"openid":"oX1","session_key":"sk","unionid":"u1"})");
  EXPECT_EQ(Post(wx.base_url(), "/getopenid/a%26b=c"), R"({"code":200,"data":{"openid":"oX1"},"msg":"ok"})");
  ASSERT_EQ(wx.requests().size(), 1u);
  EXPECT_EQ(wx.requests()[0].target,
            "/sns/jscode2session?appid=wx1&secret=" + kSecret + "&js_code=a%26b%3Dc&grant_type=authorization_code");
}

TEST_F(GetOpenIDTest, AnswersEveryFailureUnder200) {
  {
    fakehttp::Server wx(200, R"({"errcode":40163,"errmsg":"code been used"})");
    EXPECT_EQ(Post(wx.base_url(), "/getopenid/c1"),
              R"({"code":200,"data":{"err":"openid 获取失败 :code been used"},"msg":"ok"})");
  }
  {
    // A null openid without errmsg gets a fixed text, while the empty errmsg of the next case is
    // passed on as it is.
    fakehttp::Server wx(200, R"({"openid":null})");
    EXPECT_EQ(Post(wx.base_url(), "/getopenid/c1"),
              R"({"code":200,"data":{"err":"openid 获取失败 :openid为空"},"msg":"ok"})");
  }
  {
    fakehttp::Server wx(200, R"({"errmsg":""})");
    EXPECT_EQ(Post(wx.base_url(), "/getopenid/c1"), R"({"code":200,"data":{"err":"openid 获取失败 :"},"msg":"ok"})");
  }
  {
    // The failure reported is the unreadable body, not the status 502: the parser stops at the <
    // in byte 1.
    fakehttp::Server wx(502, "<html>bad gateway</html>");
    EXPECT_EQ(Post(wx.base_url(), "/getopenid/c1"),
              R"({"code":200,"data":{"err":"openid 获取失败 :reply is not JSON: syntax error at byte 1"},"msg":"ok"})");
  }
  // With no server listening, the text after the prefix is libcurl's own message.
  EXPECT_EQ(Post("http://127.0.0.1:" + std::to_string(fakehttp::ClosedPort()), "/getopenid/c1"),
            R"({"code":200,"data":{"err":"openid 获取失败 :Couldn't connect to server"},"msg":"ok"})");
}

}  // namespace
