// POST /authdata/EasSync and the bill syncs the write handlers start, through the service's router
// against the real database, with a recording ERP client.
#include <gtest/gtest.h>

#include <optional>

#include "db/post_commit.hpp"
#include "db/shared_engine.hpp"
#include "erp/erp_fixture.hpp"
#include "erp/sync_triggers.hpp"
#include "setting/setting.hpp"

namespace {

using erp_test::ErpTest;
using Strings = std::vector<std::string>;

const std::string kEasSync = "/authdata/EasSync";
const std::string kOk = R"({"code":200,"data":"成功","msg":"ok"})";
const std::string kUnknown = R"({"code":200,"data":"未知处理类型","msg":"fail"})";
// A part push as the recorder notes it: the session, two spaces, then the part's fields joined by
// commas.
const std::string kPart17 = "session-0001  M17,挤奶杯,01,A<1>&,个,K";

// Adds one row for each table under test, plus the named statements that the write handlers run.
class EasSyncTest : public ErpTest {
 protected:
  void SetUp() override {
    ErpTest::SetUp();
    // The primary key of charge_log makes a second charge of the same part fail, which the
    // rollback check needs. insertBigPartlaid and batchPartsSH set a column to its own value: the
    // syncs are started by the statement's name and parameters, so the statements themselves need
    // change nothing.
    testdb::Run(schema_,
                {"INSERT INTO bigpartuse (id) VALUES (11)", "INSERT INTO bigpartlaid (id) VALUES (21)",
                 "INSERT INTO parts (id, name) VALUES (17, '挤奶杯')",
                 "INSERT INTO bill_rows VALUES (1,'LY-1','11','0','A','D',NULL), (2,'RK-1','21','0','A',NULL,NULL)",
                 "CREATE TABLE charge_log (part_id INT PRIMARY KEY)",
                 "INSERT INTO apisql (sqlname, sqlstr, params) VALUES"
                 " ('partsCharge', 'INSERT INTO charge_log (part_id) VALUES (?)', 'id'),"
                 " ('insertBigPartlaid', 'UPDATE bigpartlaid SET msg = msg WHERE id = ?', 'id'),"
                 " ('batchPartsSH', 'UPDATE parts SET name = name WHERE id = ?', 'id')"});
  }
  void TearDown() override {
    // Syncs may still be running after the last request, so they are awaited before the triggers
    // and then the base fixture are torn down.
    after_commit_.Drain();
    triggers_.reset();
    ErpTest::TearDown();
  }
  // Registers the bill-sync triggers with the recording client as it is now.
  void RegisterTriggers() {
    triggers_.reset();
    triggers_.emplace(post_commit_, erp::SyncDeps{db::Engine, erp_, settings().server.EasUrlTem});
  }
  // The answer, once every sync the request started has ended.
  std::string Send(const std::string& path, const std::string& body) {
    // The answer can come before the syncs have run. Draining here lets a test read the recorder
    // and the marks straight after Send.
    auto answer = Answer(path, body);
    after_commit_.Drain();
    return answer;
  }
  // Empty until RegisterTriggers runs. A test that replaces erp_ registers again, so that the
  // syncs use the new recorder.
  std::optional<erp::SyncTriggers> triggers_;
};

TEST_F(EasSyncTest, AnswersTheSyncsOutcome) {
  struct Case {
    const char* body;
    std::string answer;
  };
  // typeIn may be the number 2 or the text "2". It is not cut to a whole number: 2.5 is an unknown
  // type, as are a word, a missing field and a body that isn't JSON. Failures too are answered
  // with code 200; msg tells them apart.
  const Case cases[] = {
      {R"({"typeIn":2,"billCode":"LY-1"})", kOk},
      {R"({"typeIn":"2","billCode":"LY-1"})", kOk},
      {R"({"typeIn":5,"billCode":17})", kOk},  // the number's text, statue "1"
      {R"({"billCode":"LY-1"})", kUnknown},
      {R"({"typeIn":2.5,"billCode":"LY-1"})", kUnknown},
      {R"({"typeIn":"two","billCode":"LY-1"})", kUnknown},
      {"not json", kUnknown},
      {R"({"typeIn":2,"billCode":"LY-404"})", R"({"code":200,"data":"查询结果为空","msg":"fail"})"},
  };
  // Answer is enough here, without draining: this path runs the sync itself and answers with its
  // outcome.
  for (const auto& c : cases) EXPECT_EQ(Answer(kEasSync, c.body), c.answer) << c.body;
  // One "100" for each of the two LY-1 requests. LY-404 finds no rows, so nothing is sent for it.
  EXPECT_EQ(erp_->types(), (Strings{"100", "100"}));
  EXPECT_EQ(erp_->parts(), Strings{kPart17});
  // A mark reads id, issync and message, with "-" for no message.
  EXPECT_EQ(Marks("bigpartuse"), Strings{"11 1 -"});
  EXPECT_EQ(Marks("parts"), Strings{"17 1 -"});
  EXPECT_NE(Log().find("[EasSync  date:  2 LY-1]"), std::string::npos) << Log();
  EXPECT_NE(Log().find("[EasSync  err:  未知处理类型]"), std::string::npos) << Log();
}

// Without a client every session request fails, and the bill's row says so.
TEST_F(EasSyncTest, WithoutAClientTheLoginFails) {
  // Takes the client away, so the sync fails at its first step, the session request. issync stays
  // 0, and the error is kept as the row's message.
  Lend(nullptr);
  EXPECT_EQ(Answer(kEasSync, R"({"typeIn":2,"billCode":"LY-1"})"), R"({"code":200,"data":"eas登录失败","msg":"fail"})");
  EXPECT_EQ(Marks("bigpartuse"), Strings{"11 0 eas登录失败"});
}

TEST_F(EasSyncTest, APartsChargeStartsThePartMasterPushOnceCommitted) {
  const std::string post = "/authdata/PostDataByName";
  struct Case {
    const char* parammaps;
    Strings parts;
    std::string mark;
  };
  // The number and the text forms of id and statue must act alike. "01" counts as 1 when the sync
  // is started but is not the text "1" when the record would be sent, so the part is marked
  // without a push.
  const Case cases[] = {
      {R"({"id":17,"statue":1})", {kPart17}, "17 1 -"}, {R"({"id":"17","statue":"1"})", {kPart17}, "17 1 -"},
      {R"({"id":17,"statue":2})", {}, "17 0 -"},        {R"({"id":17,"statue":"yes"})", {}, "17 0 -"},
      {R"({"id":17,"statue":"01"})", {}, "17 1 -"},  // armed, but only statue "1" sends the record
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parammaps);
    // Without the DELETE the second case would break the primary key of charge_log, as every case
    // charges part 17.
    testdb::Run(schema_, {"DELETE FROM charge_log", "UPDATE parts SET issync = 0"});
    erp_ = std::make_shared<erp_test::RecordingErp>();
    RegisterTriggers();
    const auto answer = Send(post, std::string(R"({"name":"partsCharge","parammaps":)") + c.parammaps + "}");
    EXPECT_NE(answer.find(R"("msg":"ok")"), std::string::npos) << answer;
    EXPECT_EQ(erp_->parts(), c.parts);
    EXPECT_EQ(Marks("parts"), Strings{c.mark});
  }
  // The same charge again fails and is rolled back: no push.
  testdb::Run(schema_, {"UPDATE parts SET issync = 0"});
  erp_ = std::make_shared<erp_test::RecordingErp>();
  RegisterTriggers();
  // The last loop case left part 17 in charge_log, so this insert hits the duplicate key and
  // fails. A sync started before the commit would show up as a recorded part or a mark of 1.
  EXPECT_NE(Send(post, R"({"name":"partsCharge","parammaps":{"id":17,"statue":1}})").find(R"("msg":"fail")"),
            std::string::npos);
  EXPECT_EQ(erp_->parts(), Strings{});
  EXPECT_EQ(Marks("parts"), Strings{"17 0 -"});
}

// Each working node is first sent together with a failing one, then alone. Only the second round
// commits, so only it may start a sync.
TEST_F(EasSyncTest, TheExecutorsSyncsStartOnlyAfterItsCommit) {
  RegisterTriggers();
  const std::string exec = "/authdata/ExecDataByConfig";
  const std::string receipt = R"({"name":"insertBigPartlaid","type":"e","parammaps":{"laidCode":"RK-1","id":21}})";
  const std::string failing = R"({"name":"badColumn","type":"e","parammaps":{}})";
  // The child runs for each row of list, and "@row.id" takes its id from that row, here 17. The
  // push must therefore use the filled value, not the text in the request.
  const std::string push = R"({"name":"rows","resultmaps":{"list":[{"id":17}]},"children":[)"
                           R"({"name":"batchPartsSH","type":"e","parammaps":{"id":"@row.id"}}]})";

  // The receipt comes first and the failing node after it, so its sync is already due when the
  // request fails and must be dropped with the rollback.
  EXPECT_NE(Send(exec, R"({"data":[)" + receipt + "," + failing + "]}").find(R"("msg":"fail")"), std::string::npos);
  EXPECT_NE(Send(exec, R"({"data":[)" + push + "," + failing + "]}").find(R"("msg":"fail")"), std::string::npos);
  EXPECT_EQ(erp_->types(), Strings{});
  EXPECT_EQ(erp_->parts(), Strings{});
  EXPECT_EQ(Marks("bigpartlaid"), Strings{"21 0 -"});

  EXPECT_NE(Send(exec, R"({"data":[)" + receipt + "]}").find(R"("msg":"ok")"), std::string::npos);
  // A receipt without laidType is kind 1, which sends a single bill of type "006".
  EXPECT_EQ(erp_->types(), Strings{"006"});
  EXPECT_EQ(Marks("bigpartlaid"), Strings{"21 1 -"});
  EXPECT_NE(Send(exec, R"({"data":[)" + push + "]}").find(R"("msg":"ok")"), std::string::npos);
  EXPECT_EQ(erp_->parts(), Strings{kPart17});
  EXPECT_EQ(Marks("parts"), Strings{"17 1 -"});
}

}  // namespace
