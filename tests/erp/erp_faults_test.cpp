// The ERP's SOAP services failing in every way a peer can, behind a fault proxy in front of the
// fake ERP: the three calls, the session keeper, and bill syncs through POST /authdata/EasSync
// with the rows they mark.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "clocks/clock.hpp"
#include "erp/calls.hpp"
#include "erp/eas_client.hpp"
#include "erp/erp_fixture.hpp"
#include "erp/reply.hpp"
#include "logging/log_fixture.hpp"
#include "logging/setup.hpp"
#include "setting/setting.hpp"
#include "support/fake_erp.hpp"
#include "support/fault_proxy.hpp"

namespace {

using namespace std::chrono_literals;
using testsupport::Fault;
using Ms = std::chrono::milliseconds;
using Strings = std::vector<std::string>;

constexpr auto kTimeOut = 1s;  // the shortest time-out the limits take
constexpr auto kSlack = 2s;    // scheduling and the sanitizers on a busy machine
const std::string kPassword = "erp-Pa55w0rd-f9c1";
const std::string kSession = fakeerp::kSessionId;
const std::string kFaultText = "ERP服务器繁忙";
const std::string kLoginFailed = "eas登录失败";

// kError: the proxy passes and the fake answers HTTP 500 with a SOAP fault.
enum class Play { kRefuse, kSilent, kCloseMidAnswer, kSlow, kGarbage, kError };

struct FaultCase {
  Play play;
  const char* name;
  bool waits_out;    // ended by the time-out
  const char* says;  // in the call's failure text
  int reaches;       // the failed request reached the ERP: 0 no, 1 yes, -1 maybe later (held by a silent peer)
};

const FaultCase kFaults[] = {
    {Play::kRefuse, "refuse", false, "connect to server", 0},
    {Play::kSilent, "silent", true, "Timeout was reached", -1},
    {Play::kCloseMidAnswer, "close mid-answer", false, "partial file", 1},
    {Play::kSlow, "slow", true, "Timeout was reached", 1},
    {Play::kGarbage, "garbage", false, "Unsupported protocol", 0},
    {Play::kError, "error", false, "ERP服务器繁忙", 1},
};

std::uint16_t PortOf(const std::string& base_url) {
  return static_cast<std::uint16_t>(std::stoi(base_url.substr(base_url.rfind(':') + 1)));
}

// The fake ERP behind a fault proxy (one byte a second when slow), and the record that reaches
// it through the proxy with the shortest time-outs.
class FaultyErp {
 public:
  FaultyErp() : proxy_("127.0.0.1", PortOf(fake_.base_url()), 1s) {}

  void Set(Play play) {
    if (play == Play::kError) {
      proxy_.Set(Fault::kNone);
      fake_.Answer(500, fakeerp::SoapFault(kFaultText));
      return;
    }
    fake_.Restore();
    proxy_.Set(ProxyFault(play));
  }
  void Return() {
    proxy_.Set(Fault::kNone);
    fake_.Restore();
  }
  // The proxy passes and the fake gives this answer to every request.
  void Answer(int status, std::string body) {
    proxy_.Set(Fault::kNone);
    fake_.Answer(status, std::move(body));
  }
  erp::Peer Record() const {
    erp::Peer peer{erp::LoginRecord("erp-user", kPassword, proxy_.base_url()),
                   {"urn:login", "urn:material", "urn:bill"},
                   {kTimeOut, kTimeOut, erp::kMaxReplyBytes}};
    return peer;
  }
  // Connections the proxy has taken.
  int Accepted() const { return proxy_.accepted(); }
  // Requests that reached the fake on that service path.
  int Reached(const std::string& service) {
    int n = 0;
    for (const auto& r : fake_.requests())
      if (r.target.find(service) != std::string::npos) ++n;
    return n;
  }

 private:
  static Fault ProxyFault(Play play) {
    switch (play) {
      case Play::kRefuse:
        return Fault::kRefuse;
      case Play::kSilent:
        return Fault::kSilent;
      case Play::kCloseMidAnswer:
        return Fault::kCloseMidAnswer;
      case Play::kSlow:
        return Fault::kSlow;
      case Play::kGarbage:
        return Fault::kGarbage;
      case Play::kError:
        break;
    }
    return Fault::kNone;
  }

  fakeerp::Server fake_;
  testsupport::FaultProxy proxy_;
};

void ExpectNoSecret(const std::string& where, const std::string& text) {
  EXPECT_EQ(text.find(kPassword), std::string::npos) << where << ": " << text;
  EXPECT_EQ(text.find(kSession), std::string::npos) << where << ": " << text;
}

void ExpectWithinTimeOut(const FaultCase& c, Ms took) {
  EXPECT_LT(took, kTimeOut + kSlack) << took.count() << " ms";
  if (c.waits_out) {
    EXPECT_GE(took, kTimeOut - 100ms) << took.count() << " ms";
  }
}

// What a piece of work printed on standard output and standard error, and how long it took.
struct Captured {
  std::string console;
  Ms took;
};

template <class Work>
Captured Capture(Work&& work) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  work();
  const auto took = std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start);
  std::string console = ::testing::internal::GetCapturedStdout();
  console += ::testing::internal::GetCapturedStderr();
  return {console, took};
}

// ---- The three calls on their own ----

class ErpCallFaults : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(logging::Open(dir_.log_files()), std::nullopt); }
  std::string Log() const { return logtest::ReadFile(dir_.log_file()); }

  logtest::ProgramDir dir_;
  FaultyErp erp_;
  const erp::Peer peer_ = erp_.Record();
};

// Every call fails within its time-out with the fault's text (a transport failure also on standard
// output), and neither the password nor a session id shows in what it gives, prints or logs.
TEST_F(ErpCallFaults, EachCallFailsWithinItsTimeOut) {
  const erp::Parts parts{"M1", "皮带", "01", "A-1", "个", "K"};
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.name);
    erp_.Set(c.play);
    erp::Login login;
    erp::Outcome material, bill;
    const Captured on_login = Capture([&] { login = erp::EASWebServiceLogin(peer_, ""); });
    const Captured on_material = Capture([&] { material = erp::EASWebServicInsertParts(peer_, kSession, parts, ""); });
    const Captured on_bill =
        Capture([&] { bill = erp::EASWebServicInsertPartsuselaid(peer_, kSession, R"({"n":1})", "100"); });

    EXPECT_EQ(login.session_id, "");
    ASSERT_NE(login.error, std::nullopt);
    ASSERT_NE(material, std::nullopt);
    ASSERT_NE(bill, std::nullopt);
    for (const std::string* text : {&*login.error, &*material, &*bill}) {
      EXPECT_NE(text->find(c.says), std::string::npos) << *text;
      ExpectNoSecret("failure", *text);
    }
    for (const Captured* call : {&on_login, &on_material, &on_bill}) {
      ExpectWithinTimeOut(c, call->took);
      ExpectNoSecret("console", call->console);
      if (c.play != Play::kError) {
        EXPECT_NE(call->console.find(c.says), std::string::npos) << call->console;
      }
    }
  }
  ExpectNoSecret("log", Log());
}

// ---- The session keeper ----

// A failed log-in is not kept: once the ERP is back the very next request logs in, on the same
// keeper and without the clock moving; the session is then kept as usual.
TEST_F(ErpCallFaults, TheKeeperLogsInAgainAsSoonAsTheErpIsBack) {
  clocks::FakeClock clock{clocks::Clock::TimePoint{} + 1000h};
  erp::EasClient client(peer_, clock);
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.name);
    clock.Advance(301s);  // the last session has ended
    erp_.Set(c.play);
    std::string reply;
    const Captured asked = Capture([&] { reply = client.RequestSession(); });
    EXPECT_FALSE(erp::UsableSession(reply)) << reply;
    EXPECT_EQ(reply.rfind("error: ", 0), 0u) << reply;
    ExpectWithinTimeOut(c, asked.took);
    ExpectNoSecret("keeper reply", reply);

    erp_.Return();
    EXPECT_EQ(client.RequestSession(), kSession);
    const int connections = erp_.Accepted();
    EXPECT_EQ(client.RequestSession(), kSession);
    EXPECT_EQ(erp_.Accepted(), connections);  // kept, no log-in
  }
  ExpectNoSecret("log", Log());
}

// ---- Bill syncs through the router ----

const std::string kIssue = R"({"typeIn":2,"billCode":"LY-1"})";
const std::string kPart = R"({"typeIn":5,"billCode":17})";
const std::string kOk = R"({"code":200,"data":"成功","msg":"ok"})";
const std::string kBillService = "WSSCMWebServiceFacade";

// Which ERP call meets the fault: the keeper's log-in, the bill import or the material push
// (the last two with a session kept from before the fault).
enum class Stage { kLogIn, kImport, kMaterial };

const char* StageName(Stage s) {
  switch (s) {
    case Stage::kLogIn:
      return "log-in";
    case Stage::kImport:
      return "bill import";
    case Stage::kMaterial:
      return "material push";
  }
  return "";
}

class EasSyncFaults : public erp_test::ErpTest {
 protected:
  void SetUp() override {
    ErpTest::SetUp();
    OneIssueAndOnePart();
    Lend(client_);
  }

  struct Synced {
    std::string answer;
    std::string console;  // standard output and error while it ran
    Ms took;
  };
  Synced Sync(const std::string& body) {
    ::testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    std::string answer = Answer("/authdata/EasSync", body);
    const auto took = std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start);
    return {answer, console_ + ::testing::internal::GetCapturedStderr(), took};
  }
  static std::string Data(const std::string& answer) {
    auto parsed = nlohmann::json::parse(answer, nullptr, false);
    return parsed.is_object() && parsed["data"].is_string() ? parsed["data"].get<std::string>() : answer;
  }
  // The fault at that stage: a fresh log-in is due, and for the data calls it is made before
  // the fault.
  void Arrange(Stage stage, Play play) {
    clock_.Advance(301s);
    if (stage != Stage::kLogIn) {
      erp_.Return();
      ASSERT_EQ(client_->RequestSession(), kSession);
    }
    erp_.Set(play);
  }
  static const std::string& BodyOf(Stage stage) { return stage == Stage::kMaterial ? kPart : kIssue; }
  std::string MarkOf(Stage stage) { return Marks(stage == Stage::kMaterial ? "parts" : "bigpartuse").at(0); }
  void Unmark() {
    testdb::Run(schema_, {"UPDATE bigpartuse SET issync = 0, msg = NULL", "UPDATE parts SET msg = NULL"});
  }

  clocks::FakeClock clock_{clocks::Clock::TimePoint{} + 1000h};
  FaultyErp erp_;
  std::shared_ptr<erp::EasClient> client_ = std::make_shared<erp::EasClient>(erp_.Record(), clock_);
};

// Each fault at each call: the sync is answered as failed within the call's time-out, with
// "eas登录失败" for the log-in and the call's failure text otherwise, and the row records that
// text without being marked synced.
TEST_F(EasSyncFaults, EveryFaultFailsTheSyncWithinTheTimeOutAndTheRowSaysWhy) {
  for (const Stage stage : {Stage::kLogIn, Stage::kImport, Stage::kMaterial}) {
    for (const FaultCase& c : kFaults) {
      SCOPED_TRACE(std::string(StageName(stage)) + ", " + c.name);
      Unmark();
      Arrange(stage, c.play);
      const Synced got = Sync(BodyOf(stage));
      EXPECT_NE(got.answer.find(R"("msg":"fail")"), std::string::npos) << got.answer;
      const std::string why = Data(got.answer);
      if (stage == Stage::kLogIn) {
        EXPECT_EQ(why, kLoginFailed);
      } else {
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
      }
      EXPECT_EQ(MarkOf(stage), (stage == Stage::kMaterial ? "17 0 " : "11 0 ") + why);
      EXPECT_NE(Log().find("[EASBillSync err " + why + "]"), std::string::npos);
      ExpectWithinTimeOut(c, got.took);
    }
  }
}

// One keeper through it all: after each failure, the first sync once the ERP is back succeeds,
// at every stage.
TEST_F(EasSyncFaults, TheNextSyncSucceedsOnceTheErpIsBack) {
  for (const FaultCase& c : kFaults) {
    for (const Stage stage : {Stage::kLogIn, Stage::kImport}) {
      SCOPED_TRACE(std::string(StageName(stage)) + ", " + c.name);
      Unmark();
      Arrange(stage, c.play);
      EXPECT_NE(Sync(kIssue).answer, kOk);
      erp_.Return();
      EXPECT_EQ(Sync(kIssue).answer, kOk);
      EXPECT_EQ(MarkOf(stage).substr(0, 5), "11 1 ");
    }
  }
  Arrange(Stage::kMaterial, Play::kRefuse);
  EXPECT_NE(Sync(kPart).answer, kOk);
  erp_.Return();
  EXPECT_EQ(Sync(kPart).answer, kOk);
}

// Each write to a marked row is counted by a trigger: a failed sync writes its failure once and
// never the synced mark, the sync after the ERP's return writes the mark once and sends the bill
// once. A bill cut off mid-answer or by the time-out may have reached the ERP all the same.
TEST_F(EasSyncFaults, EachSyncRecordsItsOutcomeExactlyOnce) {
  testdb::Run(schema_, {"CREATE TABLE marks (seq INT AUTO_INCREMENT PRIMARY KEY, id INT, issync INT, msg TEXT)",
                        "CREATE TRIGGER use_marked AFTER UPDATE ON bigpartuse FOR EACH ROW"
                        " INSERT INTO marks (id, issync, msg) VALUES (NEW.id, NEW.issync, NEW.msg)"});
  for (const FaultCase& c : kFaults) {
    for (const Stage stage : {Stage::kLogIn, Stage::kImport}) {
      SCOPED_TRACE(std::string(StageName(stage)) + ", " + c.name);
      Unmark();
      testdb::Run(schema_, {"DELETE FROM marks"});
      Arrange(stage, c.play);
      const int bills = erp_.Reached(kBillService);
      const std::string why = Data(Sync(kIssue).answer);
      EXPECT_EQ(Column("SELECT CONCAT_WS(' ', id, issync, msg) FROM marks ORDER BY seq"), Strings{"11 0 " + why});

      erp_.Return();
      ASSERT_EQ(Sync(kIssue).answer, kOk);
      const int sent = erp_.Reached(kBillService) - bills;
      if (stage == Stage::kLogIn || c.reaches == 0) {
        EXPECT_EQ(sent, 1);
      } else if (c.reaches == 1) {
        EXPECT_EQ(sent, 2);
      } else {
        EXPECT_TRUE(sent == 1 || sent == 2) << sent;
      }
      EXPECT_EQ(Column("SELECT CONCAT_WS(' ', id, issync, msg) FROM marks ORDER BY seq"),
                (Strings{"11 0 " + why, "11 1 " + why}));
    }
  }
}

// The first n characters of a UTF-8 text.
std::string FirstChars(const std::string& text, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t seen = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen++ == n) break;
  }
  return text.substr(0, i);
}

// The caller gets the ERP's whole failure text; the row, whose msg holds 500 characters, gets
// its beginning instead of nothing at all.
TEST_F(EasSyncFaults, AFailureLongerThanTheRowTakesIsRecordedCut) {
  for (const Stage stage : {Stage::kImport, Stage::kMaterial}) {
    SCOPED_TRACE(StageName(stage));
    Unmark();
    Arrange(stage, Play::kRefuse);
    std::string fault;
    for (int i = 0; i < 300; ++i) fault += "堆栈 ";
    erp_.Answer(500, fakeerp::SoapFault(fault));
    const std::string why = Data(Sync(BodyOf(stage)).answer);
    ASSERT_NE(why.find(fault), std::string::npos) << why;
    EXPECT_EQ(MarkOf(stage), (stage == Stage::kMaterial ? "17 0 " : "11 0 ") + FirstChars(why, 500));
  }
}

// Neither the ERP password nor the session id shows in an answer, on the console or in the log
// file, whatever failed and when all went well.
TEST_F(EasSyncFaults, NoSecretInAnswersConsoleOrLog) {
  for (const Stage stage : {Stage::kLogIn, Stage::kImport, Stage::kMaterial}) {
    for (const FaultCase& c : kFaults) {
      SCOPED_TRACE(std::string(StageName(stage)) + ", " + c.name);
      Arrange(stage, c.play);
      const Synced failed = Sync(BodyOf(stage));
      ExpectNoSecret("answer", failed.answer);
      ExpectNoSecret("console", failed.console);
      erp_.Return();
      const Synced passed = Sync(BodyOf(stage));
      EXPECT_EQ(passed.answer, kOk);
      ExpectNoSecret("answer", passed.answer);
      ExpectNoSecret("console", passed.console);
    }
  }
  ExpectNoSecret("log", Log());
  Strings rows = Column("SELECT IFNULL(msg, '') FROM bigpartuse UNION ALL SELECT IFNULL(msg, '') FROM parts");
  for (const auto& msg : rows) ExpectNoSecret("row", msg);
}

}  // namespace
