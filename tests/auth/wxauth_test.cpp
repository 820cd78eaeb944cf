/*
 * These tests run the sign-in code exchange directly, without a router, against a local fake HTTP
 * server or an address that cannot answer. Exchange points the settings at a base address, calls
 * SendWxAuthAPI and keeps both console streams in out_ and err_. The tests then compare the result
 * and the console text, and ExpectNoSecretShown searches both for traces of the request. It reads
 * what the last Exchange captured, so it has to be called after it.
 */
#include "auth/wxauth.hpp"

#include <gtest/gtest.h>

#include "setting/setup.hpp"
#include "support/fake_http.hpp"

namespace {

const std::string kSecret = "0123456789abcdef-app-secret";

class WxAuthTest : public ::testing::Test {
 protected:
  setting::Loaded settings_;  // handed to the services
  void SetUp() override {
    settings_.server.WXminiAppid = "wx-app-1";
    settings_.server.WXminiSecret = kSecret;
  }

  // Runs the exchange against the address, capturing both console streams.
  e::Result<std::string> Exchange(const std::string& base, const std::string& code) {
    // The address is set per call because the fake server's port is known only once the server has
    // started.
    settings_.server.WXminiUrl = base;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    auto r = auth::SendWxAuthAPI(settings_.server, code);
    out_ = ::testing::internal::GetCapturedStdout();
    err_ = ::testing::internal::GetCapturedStderr();
    return r;
  }
  void ExpectNoSecretShown(const e::Result<std::string>& r) {
    // The returned message is searched only on failure; a success contributes an empty string, as
    // error() has no meaning there.
    for (const std::string& text : {out_, err_, r.ok() ? std::string() : r.error().message}) {
      EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
      // The path and the host are searched for as well as the secret, so a message quoting just
      // part of the request address also fails the test.
      EXPECT_EQ(text.find("jscode2session"), std::string::npos) << text;
      EXPECT_EQ(text.find("127.0.0.1"), std::string::npos) << text;
    }
  }

  std::string out_, err_;
};

TEST_F(WxAuthTest, SendsTheFourParametersInOrder) {
  fakehttp::Server server(200, R"({"openid":"oABC","session_key":"sk-1"})");
  // The base ends in a slash here, yet the expected target starts with a single one, so the join
  // must not double it. The code holds characters that would break the query: & becomes %26, the
  // space %20 and = %3D.
  auto r = Exchange(server.base_url() + "/", "c&o de=1");
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(*r, "oABC");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/sns/jscode2session?appid=wx-app-1&secret=" + kSecret +
                                    "&js_code=c%26o%20de%3D1&grant_type=authorization_code");
  // Any header other than Host and Accept fails the test, so a client's default User-Agent must
  // not be sent.
  for (const auto& h : requests[0].header_lines)
    EXPECT_TRUE(h.rfind("Host:", 0) == 0 || h.rfind("Accept:", 0) == 0) << h;
  EXPECT_EQ(out_ + err_, "");
  ExpectNoSecretShown(r);
}

struct ReplyCase {
  const char* name;
  int status;
  bool ok;
  std::string body;
  std::string error;        // the openid when ok
  std::string stdout_line;  // what goes to standard output
  // Just the start of standard error is compared, which leaves the parser's detailed wording free
  // to vary.
  std::string stderr_prefix;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class WxReplyTable : public WxAuthTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(WxReplyTable, AnswersEachReply) {
  const auto& c = GetParam();
  fakehttp::Server server(c.status, c.body);
  auto r = Exchange(server.base_url(), "code1");
  if (c.ok) {
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().message;
    EXPECT_EQ(*r, c.error);
  } else {
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().message, c.error) << c.name;
  }
  EXPECT_EQ(out_, c.stdout_line) << c.name;
  // Searching backwards from position 0 can match only at the start, so this is a starts-with
  // check. An empty prefix matches any text, which is why the next check demands empty output in
  // that case.
  EXPECT_EQ(err_.rfind(c.stderr_prefix, 0), 0u) << c.name << ": " << err_;
  if (c.stderr_prefix.empty()) {
    EXPECT_EQ(err_, "") << c.name;
  }
  ExpectNoSecretShown(r);
}

// The rows fix how a reply is judged. The HTTP status does not decide, as a 500 still yields its
// errmsg. An errmsg that is present means failure even when empty, and a null openid without one
// gives its own message. Replies of the wrong shape are reported on standard error, while refusals
// print the reply's errmsg and openid on standard output.
INSTANTIATE_TEST_SUITE_P(
    Replies, WxReplyTable,
    ::testing::Values(
        ReplyCase{"openid", 200, true, R"({"openid":"o1","session_key":"k","unionid":"u"})", "o1", "", ""},
        ReplyCase{"errmsg", 200, false, R"({"errcode":40029,"errmsg":"invalid code, rid: 1"})", "invalid code, rid: 1",
                  "{\"errmsg\":\"invalid code, rid: 1\",\"openid\":null}\n", ""},
        ReplyCase{"null openid", 200, false, R"({"openid":null})", "openid为空", "{\"openid\":null}\n", ""},
        ReplyCase{"empty errmsg", 200, false, R"({"errmsg":""})", "", "{\"errmsg\":\"\",\"openid\":null}\n", ""},
        ReplyCase{"error status still read", 500, false, R"({"errmsg":"busy"})", "busy",
                  "{\"errmsg\":\"busy\",\"openid\":null}\n", ""},
        ReplyCase{"errmsg echoing the secret", 200, false, R"({"errmsg":"bad secret )" + kSecret + R"("})",
                  "bad secret ***", "{\"errmsg\":\"bad secret ***\",\"openid\":null}\n", ""},
        ReplyCase{"not JSON", 200, false, "<html>" + kSecret + "</html>", "reply is not JSON: syntax error at byte 1",
                  "", "NewDecoder err  reply is not JSON"},
        ReplyCase{"empty body", 200, false, "", "reply is not JSON: syntax error at byte 1", "", "NewDecoder err  "},
        ReplyCase{"array", 200, false, R"(["o1"])", "reply is not a JSON object", "", "NewDecoder err  "},
        ReplyCase{"openid a number", 200, false, R"({"openid":5})", "reply member openid is not a text", "",
                  "NewDecoder err  "}),
    [](const auto& test_info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so "null openid"
      // becomes "null_openid". The cast is needed because isalnum is undefined for negative char
      // values.
      std::string n = test_info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(WxAuthTest, UnreachableServiceGivesTheTransportReason) {
  // Nothing listens on the port, so the connection is refused at once and no reply is ever parsed.
  auto r = Exchange("http://127.0.0.1:" + std::to_string(fakehttp::ClosedPort()), "code1");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "Couldn't connect to server");
  EXPECT_EQ(err_, "DefaultClient err  Couldn't connect to server\n");
  EXPECT_EQ(out_, "");
  ExpectNoSecretShown(r);
}

TEST_F(WxAuthTest, UntrustedCertificateIsRefused) {
  fakehttp::Server server(200, R"({"openid":"o1"})", fakehttp::Server::Transport::kSelfSignedTls);
  auto r = Exchange("https://127.0.0.1:" + std::to_string(server.port()), "code1");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "SSL peer certificate or SSH remote key was not OK");
  EXPECT_EQ(err_, "DefaultClient err  SSL peer certificate or SSH remote key was not OK\n");
  // The certificate is rejected during the handshake, before the request is sent, so the secret in
  // its query never reaches the server.
  EXPECT_TRUE(server.requests().empty());
  ExpectNoSecretShown(r);
}

TEST_F(WxAuthTest, OnlyWebSchemesAreSpoken) {
  // libcurl can read local files through file addresses, so the exchange has to refuse this scheme
  // itself. The wording of the error is left open.
  auto r = Exchange("file:///etc", "code1");
  ASSERT_FALSE(r.ok());
  ExpectNoSecretShown(r);
}

}  // namespace
