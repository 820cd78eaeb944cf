/*
 * Drives a real chat client over loopback HTTP against the fake chat server and checks both the
 * requests it sends and the results its caller gets. Tokens are numbered as they are issued, so
 * the recorded targets show which calls reused a token and which followed a renewal. Time moves
 * only when a test advances the fixture's clock, so expiry is tested without waiting. Error texts
 * are compared word for word, and many are also searched for the secret, the address and issued
 * tokens.
 */
#include "chat/client.hpp"

#include <gtest/gtest.h>

#include "chat/fake_chat.hpp"
#include "support/fake_http.hpp"

namespace {

using namespace std::chrono_literals;
using wxwork_test::FakeChat;
using wxwork_test::kCorpid;
using wxwork_test::kSecret;

class WXworkClient : public ::testing::Test {
 protected:
  // The client reads the fixture's own clock, so advancing clock_ after construction ages the
  // token that client already holds. Each call builds a new client, which starts without a token.
  chat::Client ClientOf(const std::string& base, const std::string& secret = kSecret) {
    return chat::Client({.base_url = base, .corpid = kCorpid, .secret = secret}, clock_);
  }
  // No text the caller sees holds the secret, a token or the address.
  void ExpectNothingSecret(const std::string& text) {
    EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
    EXPECT_EQ(text.find("127.0.0.1"), std::string::npos) << text;
    // Checks the tokens issued up to this moment, so call it after the request whose error is
    // being examined.
    for (const auto& token : chat_.issued()) EXPECT_EQ(text.find(token), std::string::npos) << text;
  }

  clocks::FakeClock clock_{clocks::Clock::TimePoint{} + 1000h};
  FakeChat chat_;
};

TEST_F(WXworkClient, KeepsTheTokenUntilItExpires) {
  chat_.set_expires_in(600);
  // The trailing slash is deliberate: the targets expected below start with a single slash, so the
  // client has to join base and path without doubling it.
  auto client = ClientOf(chat_.base_url() + "/");
  ASSERT_EQ(client.UserList("1", "1").error, std::nullopt);
  // With a lifetime of 600 s, the token is still used at 599 s. One more second makes its age
  // exactly 600 s, and that already counts as expired, so the third call fetches tok-2.
  clock_.Advance(599s);
  ASSERT_EQ(client.SendMessage("{}"), std::nullopt);
  clock_.Advance(1s);
  ASSERT_EQ(client.UserList("1", "1").error, std::nullopt);

  auto requests = chat_.requests();
  // Three calls make five requests: token, list, send, then token and list again after expiry.
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/cgi-bin/gettoken?corpid=" + kCorpid + "&corpsecret=" + kSecret);
  EXPECT_EQ(requests[1].target, "/cgi-bin/user/list?access_token=tok-1-Zq81&department_id=1&fetch_child=1");
  EXPECT_EQ(requests[2].target, "/cgi-bin/message/send?access_token=tok-1-Zq81");
  EXPECT_EQ(requests[3].target, "/cgi-bin/gettoken?corpid=" + kCorpid + "&corpsecret=" + kSecret);
  EXPECT_EQ(requests[4].target, "/cgi-bin/user/list?access_token=tok-2-Zq81&department_id=1&fetch_child=1");
}

TEST_F(WXworkClient, RenewsARefusedTokenOnce) {
  auto client = ClientOf(chat_.base_url());
  ASSERT_EQ(client.UserList("1", "1").error, std::nullopt);
  // The client still believes tok-1 is good. The server answers the send with errcode 40014, and
  // the client must fetch tok-2 and repeat the same send within the one call.
  chat_.Revoke();
  ASSERT_EQ(client.SendMessage("{}"), std::nullopt);
  EXPECT_EQ(chat_.paths(), (std::vector<std::string>{"/cgi-bin/gettoken", "/cgi-bin/user/list", "/cgi-bin/message/send",
                                                     "/cgi-bin/gettoken", "/cgi-bin/message/send"}));
  EXPECT_EQ(chat_.requests()[4].target, "/cgi-bin/message/send?access_token=tok-2-Zq81");

  chat_.Revoke(true);  // no new token helps: one renewal, then the refusal
  auto err = client.SendMessage("{}");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "errcode 40014: invalid access_token ***");
  // Five requests came before. This call adds a send refused with tok-2, a fetch of tok-3 and a
  // send refused with tok-3, which makes eight. A client that kept renewing would go past that or
  // never return.
  EXPECT_EQ(chat_.paths().size(), 8u);
  ExpectNothingSecret(err->message);
}

TEST_F(WXworkClient, SendsTheMessageAsJson) {
  auto client = ClientOf(chat_.base_url());
  // The non-ASCII character shows that the body goes out byte for byte, without being parsed and
  // written again.
  const std::string body = R"({"touser":"u1","msgtype":"text","agentid":"1000002","text":{"content":"好"}})";
  ASSERT_EQ(client.SendMessage(body), std::nullopt);
  auto sent = chat_.requests().back();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.body, body);
  EXPECT_EQ(sent.header("Content-Type"), "application/json;charset=utf-8");
}

struct ListCase {
  const char* name;
  int status;
  std::string body;
  std::string error;  // empty: none
  // When false, the caller must get an empty body even though the server sent one.
  bool body_kept;
};

class WXworkClientList : public WXworkClient, public ::testing::WithParamInterface<ListCase> {};

TEST_P(WXworkClientList, HandsBackTheBodyAndTheError) {
  const auto& c = GetParam();
  chat_.set_user_list({c.status, c.body});
  auto answer = ClientOf(chat_.base_url()).UserList("1", "1");
  EXPECT_EQ(answer.error ? answer.error->message : "", c.error);
  EXPECT_EQ(answer.body, c.body_kept ? c.body : "");
  if (answer.error) ExpectNothingSecret(answer.error->message);
}

// The 502 case carries errcode 0 in its body, so the HTTP status has to decide before the body is
// looked at. The errcode_text case sends "0" as a string, which must be refused and not converted.
// Except for the bad status, the body is handed back even when there is an error.
INSTANTIATE_TEST_SUITE_P(Replies, WXworkClientList,
                         ::testing::Values(ListCase{"ok", 200, R"({"errcode":0,"userlist":[{"userid":"a"}]})", "",
                                                    true},
                                           ListCase{"refused", 200, R"({"errcode":60011,"errmsg":"no privilege"})",
                                                    "errcode 60011: no privilege", true},
                                           ListCase{"status", 502, R"({"errcode":0})", "HTTP status 502", false},
                                           ListCase{"not_json", 200, "<html>", "reply is not JSON", true},
                                           ListCase{"errcode_text", 200, R"({"errcode":"0"})",
                                                    "reply member errcode is not an integer", true}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST_F(WXworkClient, ATokenThatCannotBeHadIsTheCallsError) {
  struct Case {
    std::string base;
    std::string secret;
    std::string error;
  };
  fakehttp::Server tls(200, "{}", fakehttp::Server::Transport::kSelfSignedTls);
  fakehttp::Server no_expiry(200, R"({"errcode":0,"access_token":"tok-x"})");
  // The first case sends a wrong secret that begins with the real one, and the fake echoes it.
  // Masking must cover the whole value sent: a leftover "-old" would break the exact comparison,
  // and the real secret would be found by the search.
  const Case cases[] = {
      {chat_.base_url(), kSecret + "-old", "gettoken: errcode 40001: invalid credential, corpsecret ***"},
      {"http://127.0.0.1:" + std::to_string(fakehttp::ClosedPort()), kSecret, "gettoken: Couldn't connect to server"},
      {"https://127.0.0.1:" + std::to_string(tls.port()), kSecret,
       "gettoken: SSL peer certificate or SSH remote key was not OK"},
      {no_expiry.base_url(), kSecret, "gettoken: reply has no positive expires_in"},
      {"file:///etc", kSecret, "gettoken: Unsupported protocol"},
  };
  for (const auto& c : cases) {
    auto client = ClientOf(c.base, c.secret);
    auto answer = client.UserList("1", "1");
    ASSERT_TRUE(answer.error) << c.base;
    EXPECT_EQ(answer.error->message, c.error);
    ExpectNothingSecret(answer.error->message);
    // A second call on the same client must fail with the same text, so a failed token fetch
    // leaves nothing behind that a later call could use.
    auto sent = client.SendMessage("{}");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->message, c.error);
  }
  // The handshake fails on the self-signed certificate, so no HTTP request, and with it no secret,
  // reaches that server.
  EXPECT_TRUE(tls.requests().empty());
  // Without a token, neither the list nor the send may be attempted. rfind with position 0 is a
  // prefix test.
  for (const auto& r : chat_.requests()) EXPECT_EQ(r.target.rfind("/cgi-bin/gettoken?", 0), 0u) << r.target;
}

}  // namespace
