// The sign-in service failing under POST /getopenid/:code, played by a fault relay in front of a
// fake service or by the fake's own error answers. The exchange's limit is fixed at 10 seconds,
// so the silent and slow cases wait it out.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>

#include "auth/wxauth.hpp"
#include "logging/log.hpp"
#include "logging/log_fixture.hpp"
#include "logging/setup.hpp"
#include "routers/request.hpp"
#include "routers/router.hpp"
#include "setting/setup.hpp"
#include "support/fake_http.hpp"
#include "support/fault_proxy.hpp"
#include "support/services.hpp"

namespace {

using namespace std::chrono_literals;
using testsupport::Fault;
using testsupport::FaultProxy;
using Millis = std::chrono::milliseconds;

const std::string kSecret = "mini-app-secret-5e6f7a";
const std::string kSessionKey = "sess-key-Hq0Zr9";
constexpr Millis kLimit = 10s;     // the exchange's fixed limit
constexpr Millis kSlack = 1500ms;  // beyond it, for the work around the exchange
const std::string kSignedIn = R"({"openid":"oK1","session_key":")" + kSessionKey + R"(","unionid":"u1"})";

// One way the service fails: a fault of the relay, or (kNone) the fake's error answer.
struct Failure {
  const char* name;
  Fault fault;
  fakehttp::Reply error{};  // with kNone
  bool waits = false;
  std::string reason;  // after "openid 获取失败 :" in the answer
  std::string console;
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

const std::string kPartial = "Transferred a partial file";
const Failure kFailures[] = {
    {"refuse",
     Fault::kRefuse,
     {},
     false,
     "Couldn't connect to server",
     "DefaultClient err  Couldn't connect to server\n"},
    {"silent", Fault::kSilent, {}, true, "Timeout was reached", "DefaultClient err  Timeout was reached\n"},
    {"close_mid_answer", Fault::kCloseMidAnswer, {}, false, kPartial, "DefaultClient err  " + kPartial + "\n"},
    {"slow", Fault::kSlow, {}, true, "Timeout was reached", "DefaultClient err  Timeout was reached\n"},
    {"garbage", Fault::kGarbage, {}, false, "Unsupported protocol", "DefaultClient err  Unsupported protocol\n"},
    {"http_500",
     Fault::kNone,
     {500, R"({"errcode":-1,"errmsg":"system error","session_key":")" + kSessionKey + R"("})"},
     false,
     "system error",
     "{\"errmsg\":\"system error\",\"openid\":null}\n"},
    {"errcode",
     Fault::kNone,
     {200,
      R"({"errcode":40125,"errmsg":"invalid appsecret )" + kSecret + R"(","session_key":")" + kSessionKey + R"("})"},
     false,
     "invalid appsecret ***",
     "{\"errmsg\":\"invalid appsecret ***\",\"openid\":null}\n"},
};

class SignInFaults : public ::testing::Test {
 protected:
  setting::Loaded settings_;  // handed to the services
  void SetUp() override {
    settings_.server.RunMode = "test";
    settings_.server.WXminiAppid = "wx-app-9";
    settings_.server.WXminiSecret = kSecret;
    settings_.server.WXminiUrl = proxy_.base_url();
    ASSERT_EQ(logging::Open(dir_.log_files()), std::nullopt);
    router_.emplace(routers::InitRouter(testsvc::Services(settings_)).value());
  }

  void Break(const Failure& f) {
    if (f.fault != Fault::kNone)
      proxy_.Set(f.fault);
    else
      Answer(f.error);
  }
  void Mend() {
    proxy_.Set(Fault::kNone);
    Answer(std::nullopt);
  }
  // The fake's answer from now on; none: the sign-in.
  void Answer(std::optional<fakehttp::Reply> reply) {
    std::lock_guard lock(failing_mu_);
    failing_ = std::move(reply);
  }
  struct Outcome {
    std::string body;
    std::string console;
    Millis took;
  };
  // POST /getopenid/c1 through the router; the answer, the console lines and the time taken.
  Outcome SignIn() {
    auto ctx = testreq::Request("POST", "/getopenid/c1");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    router_->Handle(ctx);
    const auto took = std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - start);
    std::string console = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ctx.response.status, 200);
    seen_ += console;
    console = WithoutRequestLines(console);
    seen_ += testreq::Body(ctx);
    return {testreq::Body(ctx), console, took};
  }
  // The console lines but the router's request and access lines.
  static std::string WithoutRequestLines(const std::string& console) {
    static const std::regex request_line(R"(^(\d{4}/\d{2}/\d{2} - .*\|.*|   map\[.*)$)");
    std::istringstream in(console);
    std::string kept;
    for (std::string line; std::getline(in, line);)
      if (!std::regex_match(line, request_line)) kept += line + "\n";
    return kept;
  }
  static std::string Refused(const std::string& reason) {
    return R"({"code":200,"data":{"err":"openid 获取失败 :)" + reason + R"("},"msg":"ok"})";
  }
  // Neither the secret nor the session key in any answer, console line or log line so far.
  void ExpectNothingSecret() {
    const std::string all = seen_ + logtest::ReadFile(dir_.log_file());
    for (const std::string& secret : {kSecret, kSessionKey}) EXPECT_EQ(all.find(secret), std::string::npos) << all;
  }

  logtest::ProgramDir dir_;
  std::optional<fakehttp::Reply> failing_;
  std::mutex failing_mu_;
  fakehttp::Server service_{[this](const fakehttp::Request&) {
    std::lock_guard lock(failing_mu_);
    return failing_ ? *failing_ : fakehttp::Reply{200, kSignedIn};
  }};
  FaultProxy proxy_{"127.0.0.1", std::uint16_t(service_.port()), 1s};
  std::optional<http::Router> router_;  // built once the settings are
  std::string seen_;
};

class SignInFaultTable : public SignInFaults, public ::testing::WithParamInterface<Failure> {};

// Each fault is answered as a failure naming its reason, no openid in it, within the limit.
TEST_P(SignInFaultTable, AnswersAFailureWithinTheLimit) {
  const Failure& f = GetParam();
  Break(f);
  const Outcome got = SignIn();
  EXPECT_EQ(got.body, Refused(f.reason));
  EXPECT_EQ(got.console, f.console);
  EXPECT_LE(got.took, kLimit + kSlack) << got.took.count() << " ms";
  if (f.waits) {
    EXPECT_GE(got.took, kLimit - 200ms) << got.took.count() << " ms";
  } else {
    EXPECT_LE(got.took, 2s) << got.took.count() << " ms";
  }
  ExpectNothingSecret();
}

INSTANTIATE_TEST_SUITE_P(Faults, SignInFaultTable, ::testing::ValuesIn(kFailures),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// The same router signs in again as soon as the service is back, after each fault that does not
// wait the limit out (and after one that does).
TEST_F(SignInFaults, SignsInAgainWhenTheServiceReturns) {
  const std::string signed_in = R"({"code":200,"data":{"openid":"oK1"},"msg":"ok"})";
  for (const Failure& f : kFailures) {
    if (f.fault == Fault::kSlow) continue;  // the same wait as silent
    SCOPED_TRACE(f.name);
    Break(f);
    EXPECT_EQ(SignIn().body, Refused(f.reason));
    Mend();
    const Outcome got = SignIn();
    EXPECT_EQ(got.body, signed_in);
    EXPECT_EQ(got.console, "");
  }
  ExpectNothingSecret();
}

// A reply with an empty openid names no user: it is a failure, not a sign-in.
TEST_F(SignInFaults, AnEmptyOpenidIsNoSignIn) {
  Answer(fakehttp::Reply{200, R"({"openid":"","session_key":")" + kSessionKey + R"("})"});
  const Outcome got = SignIn();
  EXPECT_EQ(got.body, Refused("openid为空"));
  EXPECT_EQ(got.console, "{\"openid\":\"\"}\n");
  ExpectNothingSecret();
}

// The secret goes out in the request only; neither it nor the session key of a reply comes back
// in an answer or a log line, whatever the service answers.
TEST_F(SignInFaults, NoSecretOrSessionKeyInAnswersAndLogs) {
  SignIn();
  for (const Failure& f : kFailures) {
    if (f.waits) continue;  // covered by the table; nothing more is said after a time-out
    Break(f);
    SignIn();
    Mend();
  }
  ASSERT_FALSE(service_.requests().empty());
  EXPECT_NE(service_.requests()[0].target.find("secret=" + kSecret), std::string::npos);
  ExpectNothingSecret();
}

}  // namespace
