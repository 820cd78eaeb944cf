// The report mail against a failing SMTP server: the fault relay in front of the fake server, or
// the fake's own error replies. Each failure must end within the client's time-out, show as
// "sent err" (never as sent), send nothing twice, leave the next run sending, and keep the
// password out of every console and log line.
#include <date/tz.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "db/test_schema.hpp"
#include "indicator/mail/cron_mail.hpp"
#include "indicator/mail/mime.hpp"
#include "indicator/mail/send_mail.hpp"
#include "logging/log_fixture.hpp"
#include "logging/setup.hpp"
#include "support/fake_smtp.hpp"
#include "support/fault_proxy.hpp"
#include "support/testdb.hpp"

namespace {

using fakesmtp::Mode;
using std::chrono::milliseconds;
using testsupport::Fault;
using testsupport::FaultProxy;

constexpr auto kConnectTimeout = std::chrono::seconds(1);
constexpr auto kTotalTimeout = std::chrono::seconds(2);
constexpr auto kSlack = milliseconds(1500);  // a loaded CI machine under the sanitizers
const std::string kUser = "me@example.test";
const std::string kPassword = "Zq7-smtp-s3cret";
const std::string kSent = "发送成功";
const std::string kFailed = "sent err ";

std::string Base64(std::string_view bytes) {
  std::string out = indicator::mail::Base64Lines(bytes);
  std::erase(out, '\r');
  std::erase(out, '\n');
  return out;
}

// The password, and the PLAIN log-in the client puts on the wire.
std::vector<std::string> Secrets() {
  return {kPassword, Base64(kPassword), Base64(std::string(1, '\0') + kUser + '\0' + kPassword)};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The job's outcome lines, in order.
std::vector<std::string> Outcomes(const std::string& console) {
  std::vector<std::string> out;
  for (const auto& line : Lines(console))
    if (line == kSent || line.starts_with(kFailed)) out.push_back(line);
  return out;
}

int Queued(const std::vector<fakesmtp::Dialogue>& dialogues) {
  int n = 0;
  for (const auto& d : dialogues) n += d.queued;
  return n;
}

struct SendRun {
  std::string console;  // standard error and output
  milliseconds took;
};

// The sender with the password and two recipients; the log file in a program folder of the
// test's own.
class SmtpFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(logging::Open(dir_.log_files()), std::nullopt);
    schema_ = restful_test::TestSchema("t_smtp_faults");
    const std::string sender = "('1','" + kUser + "','" + kPassword + "','设备指标日报','今日指标见附件。',1)";
    testdb::FreshSchema(schema_,
                        {"CREATE TABLE mailreport (id INT AUTO_INCREMENT PRIMARY KEY, type VARCHAR(4), "
                         "addr VARCHAR(100), pas VARCHAR(100), title VARCHAR(100), note TEXT, enable INT)",
                         "INSERT INTO mailreport (type, addr, pas, title, note, enable) VALUES " + sender +
                             ",('2','a@example.test',NULL,NULL,NULL,1),('2','b@example.test',NULL,NULL,NULL,1)"});
    auto engine = db_driver::Engine::Create(testdb::Options(schema_));
    ASSERT_TRUE(engine.ok()) << engine.error().message;
    engine_ = *engine;
  }

  static indicator::mail::SmtpClient Client(const FaultProxy& proxy) {
    return indicator::mail::SmtpClient("127.0.0.1", proxy.port(), kConnectTimeout, kTotalTimeout);
  }

  SendRun SendOnce(const indicator::mail::SmtpClient& client) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    indicator::mail::SendMail(*engine_, client, clock_, dir_.root() / "none.xlsx");
    const auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    std::string console = ::testing::internal::GetCapturedStderr();
    console += ::testing::internal::GetCapturedStdout();
    return {console, took};
  }

  std::string LogFile() const { return logtest::ReadFile(dir_.log_file()); }

  logtest::ProgramDir dir_;
  std::string schema_;
  std::shared_ptr<db_driver::Engine> engine_;
  clocks::FakeClock clock_{std::chrono::sys_days{std::chrono::year{2021} / 3 / 4} + std::chrono::hours(8)};
};

struct FaultCase {
  const char* name;
  Fault fault;
  Mode mode;
  bool waits_out_the_timeout;
  const char* reason;  // in the error text
};

// Every transport fault of the relay, and the server's own error at each step of the dialogue.
const std::vector<FaultCase> kFaults = {
    {"refused", Fault::kRefuse, Mode::kAccept, false, "Couldn't connect"},
    {"silent", Fault::kSilent, Mode::kAccept, true, "Timeout"},
    {"greeting cut", Fault::kCloseMidAnswer, Mode::kAccept, false, "Failure when receiving data"},
    {"1 byte a second", Fault::kSlow, Mode::kAccept, true, "Timeout"},
    {"garbage", Fault::kGarbage, Mode::kAccept, false, "Failure when receiving data"},
    {"554 greeting", Fault::kNone, Mode::kRefuseGreeting, false, "554"},
    {"535 login", Fault::kNone, Mode::kRefuseAuth, false, "Login denied"},
    {"451 MAIL FROM", Fault::kNone, Mode::kDeferMailFrom, false, "451"},
    {"550 second RCPT", Fault::kNone, Mode::kRefuseSecondRcpt, false, "550"},
    {"554 after the message", Fault::kNone, Mode::kRefuseMessage, false, "Weird server reply"},
    {"hang-up after MAIL FROM", Fault::kNone, Mode::kCloseAfterMailFrom, false, "Failure when receiving data"},
};

TEST_F(SmtpFaults, EachFaultEndsWithinTheTimeOutAsOneSendErrorAndNothingQueued) {
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.name);
    fakesmtp::Server server(c.mode, 4);
    FaultProxy proxy("127.0.0.1", std::uint16_t(server.port()), std::chrono::seconds(1));
    proxy.Set(c.fault);
    const SendRun run = SendOnce(Client(proxy));
    EXPECT_LE(run.took, kTotalTimeout + kSlack) << run.took.count();
    if (c.waits_out_the_timeout) {  // the greeting is part of connecting
      EXPECT_GE(run.took, kConnectTimeout - milliseconds(100)) << run.took.count();
      EXPECT_LE(run.took, kConnectTimeout + kSlack) << run.took.count();
    } else {
      EXPECT_LT(run.took, kConnectTimeout) << run.took.count();
    }
    const auto outcomes = Outcomes(run.console);
    ASSERT_EQ(outcomes.size(), 1u) << run.console;
    EXPECT_TRUE(outcomes[0].starts_with(kFailed)) << outcomes[0];
    EXPECT_NE(outcomes[0].find(c.reason), std::string::npos) << outcomes[0];
    proxy.Set(Fault::kNone);
    EXPECT_EQ(Queued(server.Stop()), 0);
  }
}

// The faults above end at the connect time-out: the greeting and the log-in belong to the
// connection. A server that trickles its answers after the log-in (about 0.75 s of it at 15 ms a
// byte, the message's 250 not before 1.45 s) is cut at the total time-out, with nothing queued.
TEST_F(SmtpFaults, ATrickleAfterTheLogInIsCutAtTheTotalTimeOut) {
  fakesmtp::Server server(Mode::kAccept, 2);
  FaultProxy proxy("127.0.0.1", std::uint16_t(server.port()), milliseconds(15));
  proxy.Set(Fault::kSlow);
  const auto total = std::chrono::seconds(1);
  const SendRun run = SendOnce(indicator::mail::SmtpClient("127.0.0.1", proxy.port(), std::chrono::seconds(5), total));
  EXPECT_GE(run.took, total - milliseconds(100)) << run.took.count();
  EXPECT_LE(run.took, total + kSlack) << run.took.count();
  const auto outcomes = Outcomes(run.console);
  ASSERT_EQ(outcomes.size(), 1u) << run.console;
  EXPECT_TRUE(outcomes[0].starts_with(kFailed + "Timeout was reached")) << outcomes[0];
  proxy.Set(Fault::kNone);
  EXPECT_EQ(Queued(server.Stop()), 0);
}

// One timer and one client for the whole test, one server behind the relay: each fault fails
// that minute's run, and the next minute's run, with the server back on the same port, sends.
TEST_F(SmtpFaults, TheNextTimerRunSendsOnceTheServerIsBack) {
  fakesmtp::Server server(Mode::kAccept, 64);
  FaultProxy proxy("127.0.0.1", std::uint16_t(server.port()), milliseconds(200));
  setting::Server settings;
  settings.CronFormula = "* * * * *";
  file::NameLocks saves;
  indicator::mail::CronMail cron(settings, engine_, clock_, dir_.root(), saves, Client(proxy),
                                 date::locate_zone("Etc/UTC"));
  auto minute = clock_.Now();
  auto next_run = [&] {
    minute += std::chrono::minutes(1);
    clock_.Set(minute);
    ::testing::internal::CaptureStderr();
    cron.timer().RunDue(minute);
    cron.timer().Drain();
    return Outcomes(::testing::internal::GetCapturedStderr());
  };
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.name);
    proxy.Set(c.fault);
    server.Switch(c.mode);
    const auto failed = next_run();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(failed[0].starts_with(kFailed)) << failed[0];
    proxy.Set(Fault::kNone);
    server.Switch(Mode::kAccept);
    EXPECT_EQ(next_run(), std::vector<std::string>{kSent});
  }
  EXPECT_EQ(Queued(server.Stop()), int(kFaults.size()));
}

// Runs that fail after the server took part of the mail (one recipient refused, the message
// refused after its end, the connection cut) between runs that succeed: one outcome line per
// run, one queued message per success, each recipient named once in it.
TEST_F(SmtpFaults, EachRunIsRecordedOnceAndOnlyWhatWasQueuedShowsAsSent) {
  fakesmtp::Server server(Mode::kAccept, 16);
  FaultProxy proxy("127.0.0.1", std::uint16_t(server.port()));
  const auto client = Client(proxy);
  struct Step {
    Fault fault;
    Mode mode;
    bool sent;
  };
  const std::vector<Step> steps = {{Fault::kNone, Mode::kAccept, true},
                                   {Fault::kNone, Mode::kRefuseSecondRcpt, false},
                                   {Fault::kNone, Mode::kRefuseMessage, false},
                                   {Fault::kCloseMidAnswer, Mode::kAccept, false},
                                   {Fault::kNone, Mode::kCloseAfterMailFrom, false},
                                   {Fault::kNone, Mode::kAccept, true}};
  for (const Step& step : steps) {
    proxy.Set(step.fault);
    server.Switch(step.mode);
    const auto run = Outcomes(SendOnce(client).console);
    ASSERT_EQ(run.size(), 1u);
    EXPECT_EQ(run[0] == kSent, step.sent) << run[0];
  }
  proxy.Set(Fault::kNone);
  const auto& dialogues = server.Stop();
  EXPECT_EQ(Queued(dialogues), 2);
  for (const auto& d : dialogues) {
    if (d.queued) {
      EXPECT_EQ(d.rcpt_to, (std::vector<std::string>{"<a@example.test>", "<b@example.test>"}));
    }
    EXPECT_LE(d.rcpt_to.size(), 2u);
  }
}

// Every fault, and a run that succeeds, with the PLAIN log-in on the wire each time the server
// asks for it (a refusing server echoes it back): the password in no form on the console, in
// the log file or in an error text.
TEST_F(SmtpFaults, NoFormOfThePasswordOnTheConsoleOrInTheLog) {
  std::string console;
  bool echoed = false;
  std::vector<FaultCase> cases = kFaults;
  cases.push_back({"sent", Fault::kNone, Mode::kAccept, false, ""});
  for (const FaultCase& c : cases) {
    fakesmtp::Server server(c.mode, 4);
    FaultProxy proxy("127.0.0.1", std::uint16_t(server.port()), milliseconds(100));
    proxy.Set(c.fault);
    console += SendOnce(Client(proxy)).console;
    proxy.Set(Fault::kNone);
    for (const auto& d : server.Stop())
      if (c.mode == Mode::kRefuseAuth) echoed = echoed || d.auth == Secrets()[2];
  }
  ASSERT_TRUE(echoed);  // the secret did reach the server, and came back in a reply
  EXPECT_EQ(Outcomes(console).size(), cases.size());
  ASSERT_TRUE(std::filesystem::exists(dir_.log_file()));
  const std::string log = LogFile();
  for (const auto& secret : Secrets()) {
    EXPECT_EQ(console.find(secret), std::string::npos) << secret << "\n" << console;
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << "\n" << log;
  }
}

}  // namespace
