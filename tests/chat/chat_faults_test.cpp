// The chat platform failing under the jobs that call it (the token fetch, the poll's message
// sends, the user import), played by a fault relay in front of the fake server or by the fake's
// own error answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "chat/jobs_fixture.hpp"
#include "chat/sender.hpp"
#include "support/fault_proxy.hpp"

namespace {

using namespace std::chrono_literals;
using Rows = std::vector<std::vector<std::string>>;
using testsupport::Fault;
using testsupport::FaultProxy;
using wxwork_test::kCorpid;
using wxwork_test::kSecret;
using Millis = std::chrono::milliseconds;

// The shortest limits the client takes: a second to connect, a second for the whole exchange.
const curl::Limits kLimits{1s, 1s, 16 << 20};
// Allowed beyond the limit for the work around one exchange (the database, a loaded machine).
constexpr Millis kSlack = 1500ms;

// One way the platform fails: a fault of the relay, or (kNone) the fake answering every request
// with an HTTP status and errcode whose text echoes the request's token or secret.
struct Failure {
  const char* name;
  Fault fault;
  int status = 0;
  int errcode = 0;
  bool waits = false;       // a call waits its limit out
  bool takes_send = false;  // the platform has the message although the answer is lost
  std::string token_error;  // the error of a call that needs a new token
  std::string send_error;   // the error of a send with a cached token
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

const std::string kCut = "the connection closed inside the answer's headers";
const std::string kPartial = "Transferred a partial file";
const std::string kGarbled = "Unsupported protocol";  // no HTTP/1.x status line

const Failure kFailures[] = {
    {"refuse", Fault::kRefuse, 0, 0, false, false, "Couldn't connect to server", "Couldn't connect to server"},
    {"silent", Fault::kSilent, 0, 0, true, false, "Timeout was reached", "Timeout was reached"},
    {"close_mid_answer", Fault::kCloseMidAnswer, 0, 0, false, true, kPartial, kCut},
    {"slow", Fault::kSlow, 0, 0, true, true, "Timeout was reached", "Timeout was reached"},
    {"garbage", Fault::kGarbage, 0, 0, false, false, kGarbled, kGarbled},
    {"http_500", Fault::kNone, 500, -1, false, false, "HTTP status 500", "HTTP status 500"},
    {"errcode", Fault::kNone, 200, -1, false, false, "errcode -1: system busy, corpid=" + kCorpid + "&corpsecret=***",
     "errcode -1: system busy, access_token=***"},
};

class ChatFaults : public wxwork_test::JobsTest {
 protected:
  void SetUp() override {
    JobsTest::SetUp();
    settings_.WXworkUrl = proxy_.base_url();
    client_ = std::make_shared<chat::Client>(
        chat::ClientOptions{.base_url = proxy_.base_url(), .corpid = kCorpid, .secret = kSecret, .limits = kLimits},
        clock_);
    cron_ = std::make_unique<chat::CronWXwork>(settings_, engine_, clock_, client_);
    Admin({"INSERT INTO wxworkuser (userid, name, department, empcode) VALUES ('ZhangWei', '张伟', 1, '1001')"});
    chat_.set_user_list({200, R"({"errcode":0,"userlist":[{"userid":"LiNa","name":"李娜","department":[2]}]})"});
  }

  void Break(const Failure& f) {
    if (f.fault != Fault::kNone)
      proxy_.Set(f.fault);
    else
      chat_.FailAll(f.status, f.errcode);
  }
  void Mend() {
    proxy_.Set(Fault::kNone);
    chat_.Recover();
  }
  // A pending message to ZhangWei; its id.
  std::string Pending(const std::string& text) {
    Admin({"INSERT INTO wxworkmsg (date, userid, msg, formcode, type, status) VALUES ('2026-03-05', '1001', '" + text +
           "', 'upkeep', 1, 0)"});
    return Select("SELECT MAX(id) FROM wxworkmsg")[0][0];
  }
  // Runs f with the console captured (kept in out_/err_ for this step, and over the whole test);
  // how long it took.
  template <class F>
  Millis Step(F f) {
    const auto start = std::chrono::steady_clock::now();
    Captured(f);
    all_out_ += out_;
    all_err_ += err_;
    return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - start);
  }
  // One poll, then the sender's run over its batch in this thread; how long the sending took.
  Millis PollAndSend() {
    cron_->GetMsg();
    if (cron_->queue().size() == 0) return Millis(0);
    auto batch = cron_->queue().Pop();
    chat::Sender sender(*client_, cron_->queue(), settings_);
    return Step([&] { sender.SendBatch(*batch); });
  }
  // The texts of the messages the platform took, in order.
  std::vector<std::string> Delivered() {
    std::vector<std::string> texts;
    for (const auto& body : chat_.accepted())
      texts.push_back(nlohmann::json::parse(body)["text"]["content"].get<std::string>());
    return texts;
  }
  // The paths asked for from the index on.
  std::vector<std::string> PathsSince(std::size_t from) {
    auto paths = chat_.paths();
    return {paths.begin() + std::min(from, paths.size()), paths.end()};
  }
  // The log lines from the index on.
  std::vector<std::string> LogSince(std::size_t from) {
    auto lines = LogLines();
    return {lines.begin() + std::min(from, lines.size()), lines.end()};
  }
  Rows Users() { return Select("SELECT userid, department, empcode FROM wxworkuser ORDER BY id"); }
  // Waits (a few seconds at most) until the condition holds; whether it does.
  template <class F>
  bool Eventually(F condition) {
    for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
      if (condition()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return condition();
  }
  void ExpectNoSecretAnywhere() {
    out_ = all_out_;
    err_ = all_err_;
    ExpectNothingSecret();
  }
  // Within the limit of one exchange per call, and past the limit when the fault makes it wait.
  static void ExpectTook(Millis took, int calls, bool waits) {
    EXPECT_LE(took, calls * (kLimits.total + kSlack)) << took.count() << " ms";
    if (waits) {
      EXPECT_GE(took, calls * (kLimits.total - 100ms)) << took.count() << " ms";
    }
  }

  FaultProxy proxy_{"127.0.0.1", std::uint16_t(chat_.port()), 1s};
  std::shared_ptr<chat::Client> client_;
  std::string all_out_, all_err_;
};

class ChatFaultTable : public ChatFaults, public ::testing::WithParamInterface<Failure> {};

// Every call ends within its limit with the fault's reason; the import writes nothing, each
// message row is taken once and its failed send logged once with its id.
TEST_P(ChatFaultTable, EachCallFailsInTimeAndTheRowsRecordIt) {
  const Failure& f = GetParam();
  Break(f);

  std::string a, b;
  {
    SCOPED_TRACE("no token yet");
    Millis took = Step([&] { cron_->Getuseinfor(); });
    ExpectTook(took, 1, f.waits);
    EXPECT_EQ(err_, "contact.UserList err gettoken: " + f.token_error + "\njson.Unmarshal err reply is not JSON\n");
    EXPECT_EQ(Users(), (Rows{{"ZhangWei", "1", "1001"}}));
    a = Pending("甲");
    b = Pending("乙");
    took = PollAndSend();
    ExpectTook(took, 2, f.waits);
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"ERROR [message1.Send err  gettoken: " + f.token_error + " id:" + a + "]",
                                        "ERROR [message1.Send err  gettoken: " + f.token_error + " id:" + b + "]"}));
    EXPECT_EQ(all_out_,
              "message1.Send err gettoken: " + f.token_error + "\nmessage1.Send err gettoken: " + f.token_error + "\n");
    EXPECT_EQ(Select("SELECT COUNT(*) FROM wxworkmsg WHERE status = 0"), (Rows{{"0"}}));
    EXPECT_TRUE(Delivered().empty());
  }

  SCOPED_TRACE("a token cached before the fault");
  Mend();
  const std::string c = Pending("丙");
  PollAndSend();
  ASSERT_EQ(Delivered(), std::vector<std::string>{"丙"});
  const std::size_t asked = chat_.paths().size();
  Break(f);
  const std::string d = Pending("丁");
  const std::size_t logged = LogLines().size();
  ExpectTook(PollAndSend(), 1, f.waits);
  EXPECT_EQ(LogSince(logged), std::vector<std::string>{"ERROR [message1.Send err  " + f.send_error + " id:" + d + "]"});
  EXPECT_EQ(out_, "message1.Send err " + f.send_error + "\n");
  EXPECT_EQ(Delivered(), f.takes_send ? (std::vector<std::string>{"丙", "丁"}) : std::vector<std::string>{"丙"});
  EXPECT_EQ(Select("SELECT id, status FROM wxworkmsg ORDER BY id"), (Rows{{a, "1"}, {b, "1"}, {c, "1"}, {d, "1"}}));
  for (const auto& path : PathsSince(asked)) EXPECT_EQ(path, "/cgi-bin/message/send");  // the token is kept
  ExpectNoSecretAnywhere();
}

INSTANTIATE_TEST_SUITE_P(Faults, ChatFaultTable, ::testing::ValuesIn(kFailures),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// The same started messaging (sender thread, jobs run as the timer runs them) sends and imports
// again as soon as the platform is back, after each fault in turn.
TEST_F(ChatFaults, ResumesByItselfWhenThePlatformReturns) {
  Step([&] { cron_->Start(); });
  int users = 1;
  for (const Failure& f : kFailures) {
    SCOPED_TRACE(f.name);
    Break(f);
    const std::string failed = Pending(std::string("失败-") + f.name);
    bool logged = false;
    Step([&] {
      cron_->Getuseinfor();
      cron_->GetMsg();
      logged = Eventually([&] {
        auto lines = LogLines();
        return !lines.empty() && lines.back().ends_with(" id:" + failed + "]");
      });
    });
    EXPECT_TRUE(logged) << "the failed send is logged";
    EXPECT_EQ(Users().size(), std::size_t(users));

    Mend();
    const std::string text = std::string("恢复-") + f.name;
    Pending(text);
    chat_.set_user_list({200, R"({"errcode":0,"userlist":[{"userid":"u-)" + std::string(f.name) + R"("}]})"});
    bool delivered = false;
    Step([&] {
      cron_->Getuseinfor();
      cron_->GetMsg();
      // Among the messages, not last: the silent relay may pass a send it held, given up by the
      // client, once the platform is back, after this one.
      delivered = Eventually([&] { return std::ranges::count(Delivered(), text) == 1; });
    });
    EXPECT_TRUE(delivered) << "delivered: " << testing::PrintToString(Delivered());
    EXPECT_EQ(Users().size(), std::size_t(++users));
    EXPECT_EQ(LogLines().back(), "INFO [update wxworkuser success ]");
  }
  Step([&] { cron_.reset(); });
  ExpectNoSecretAnywhere();
}

// Polls during a fault and after it: each row is taken once, each failed send logged once, no
// row is sent twice, and a row whose answer was lost is not sent again.
TEST_F(ChatFaults, EachRowIsRecordedExactlyOnce) {
  const Failure& cut = kFailures[2];
  ASSERT_EQ(cut.fault, Fault::kCloseMidAnswer);
  const std::string first = Pending("先");
  PollAndSend();  // a token is cached
  Break(cut);
  const std::string lost = Pending("答复丢失");
  PollAndSend();
  PollAndSend();  // nothing pending: nothing sent or logged again
  Break(kFailures[0]);
  const std::string refused = Pending("未送达");
  PollAndSend();
  PollAndSend();
  Mend();
  const std::string later = Pending("恢复后");
  PollAndSend();
  PollAndSend();

  EXPECT_EQ(Delivered(), (std::vector<std::string>{"先", "答复丢失", "恢复后"}));
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{"ERROR [message1.Send err  " + kCut + " id:" + lost + "]",
                                      "ERROR [message1.Send err  Couldn't connect to server id:" + refused + "]"}));
  EXPECT_EQ(Select("SELECT id, status FROM wxworkmsg ORDER BY id"),
            (Rows{{first, "1"}, {lost, "1"}, {refused, "1"}, {later, "1"}}));
  EXPECT_EQ(cron_->queue().size(), 0u);
}

// A careless platform echoes the secret and the tokens in its error texts, under every call:
// neither reaches the log file or the console.
TEST_F(ChatFaults, NoSecretInTheLogOrTheConsole) {
  chat_.Revoke(true);  // every token refused, echoed in the refusal
  Pending("一");
  Step([&] { cron_->Getuseinfor(); });
  PollAndSend();
  ASSERT_GE(chat_.issued().size(), 2u);
  chat_.FailAll(200, 40001);  // every call refused, echoing the secret or the token asked with
  Pending("二");
  Step([&] { cron_->Getuseinfor(); });
  PollAndSend();
  for (const Failure& f : kFailures) {
    Break(f);
    Pending(f.name);
    Step([&] { cron_->Getuseinfor(); });
    PollAndSend();
    Mend();
  }
  EXPECT_TRUE(Delivered().empty());
  ExpectNoSecretAnywhere();
}

// A refusal of the token as invalid drops it, also when the renewed one is refused as well: the
// next call starts with a fetch instead of the refused token.
TEST_F(ChatFaults, ARefusedTokenIsNotKept) {
  ASSERT_EQ(client_->SendMessage("{}"), std::nullopt);
  chat_.Revoke(true);
  ASSERT_TRUE(client_->SendMessage("{}"));
  const std::size_t before = chat_.paths().size();
  chat_.Revoke(false);
  ASSERT_EQ(client_->SendMessage("{}"), std::nullopt);
  auto paths = chat_.paths();
  EXPECT_EQ(std::vector<std::string>(paths.begin() + before, paths.end()),
            (std::vector<std::string>{"/cgi-bin/gettoken", "/cgi-bin/message/send"}));
}

}  // namespace
