// GetMsg and SendRun: pending rows of wxworkmsg through the demo's statements to the fake chat
// server.
#include "chat/msg_poll.hpp"

#include <gtest/gtest.h>

#include "chat/jobs_fixture.hpp"
#include "support/testdb.hpp"

namespace {

using Rows = std::vector<std::vector<std::string>>;
using wxwork_test::JobsTest;

// Starts each test with three pending messages and one already taken (id 4, status 1). Employee
// 1001 has the account ZhangWei, 1003 has the account Refused, and 1002 has none, so message 2
// comes out of the poll with a NULL userid.
class WXworkPoll : public JobsTest {
 protected:
  void SetUp() override {
    JobsTest::SetUp();
    Admin(
        {"INSERT INTO wxworkuser (userid, name, department, empcode) VALUES ('ZhangWei', '张伟', 1, '1001'),"
         " ('Refused', '拒收', 1, '1003')",
         "INSERT INTO wxworkmsg (id, date, userid, msg, formcode, type, status) VALUES"
         " (1, '2026-03-05', '1001', '保养<提醒>', 'upkeep', 1, 0), (2, '2026-03-05', '1002', '无账号', 'upkeep', 1, "
         "0),"
         " (3, '2026-03-05', '1003', '被拒', 'upkeep', 1, 0), (4, '2026-03-04', '1001', '已取', 'upkeep', 1, 1)"});
  }
  // The message bodies that reached the server.
  std::vector<std::string> Sent() {
    std::vector<std::string> bodies;
    for (const auto& r : chat_.requests())
      if (r.target.rfind("/cgi-bin/message/send?", 0) == 0) bodies.push_back(r.body);
    return bodies;
  }
  // Bodies are compared as text, so the member order matters. The content is inserted as it stands
  // and must already be escaped for JSON.
  std::string Body(const std::string& touser, const std::string& content) {
    return R"({"touser":")" + touser + R"(","msgtype":"text","agentid":"1000002","text":{"content":")" + content +
           R"("}})";
  }
};

// Follows the whole path from pending row to HTTP request, with one good message, one without an
// account and one the server refuses.
TEST_F(WXworkPoll, MarksThePendingRowsAndSendsEachOnce) {
  chat_.RefuseUser("Refused");
  Admin({"UPDATE apisql SET enable = 0"});  // not consulted
  cron_->GetMsg();
  cron_->GetMsg();  // nothing pending any more: no second batch
  // Rows are marked when they are polled, before anything is sent. Messages 2 and 3 therefore stay
  // at status 1 although neither will be delivered, and a later poll does not pick them up again.
  EXPECT_EQ(Select("SELECT id, status FROM wxworkmsg ORDER BY id"),
            (Rows{{"1", "1"}, {"2", "1"}, {"3", "1"}, {"4", "1"}}));
  // One poll makes one batch however many rows it finds, and the second poll adds no empty batch.
  ASSERT_EQ(cron_->queue().size(), 1u);

  // The sender is started only now, so the queue could be inspected first. Its destruction stays
  // inside the capture, so that output written while draining is caught too.
  Captured([&] {
    cron_->Start();
    cron_.reset();  // the sender drains the queue before it ends
  });
  EXPECT_EQ(Sent(), (std::vector<std::string>{Body("ZhangWei", "保养\\u003c提醒\\u003e"), Body("Refused", "被拒")}));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "ERROR [GetMsg pnic err userid is not a text id:2]",
                            "ERROR [message1.Send err  errcode 81013: user & party & tag all invalid id:3]"}));
  EXPECT_EQ(out_, "message1.Send err errcode 81013: user & party & tag all invalid\n");
  EXPECT_NE(err_.find("Starting CronWXwork...\n3\n"), std::string::npos) << err_;
  ExpectNothingSecret();
}

TEST_F(WXworkPoll, AFailedMarkingStillHandsTheRowsOver) {
  // Only the update is broken, so the select still returns the three rows.
  Admin({"UPDATE apisql SET sqlstr = 'UPDATE nosuch SET status = 1' WHERE sqlname = 'updateWXworkMsg'"});
  cron_->GetMsg();
  EXPECT_EQ(LogLines(), std::vector<std::string>{
                            "ERROR [update wxworkmsg err  Error 1146: Table 'SCHEMA.nosuch' doesn't exist 3]"});
  ASSERT_EQ(cron_->queue().size(), 1u);
  auto batch = cron_->queue().Pop();
  ASSERT_EQ(batch->size(), 3u);
  EXPECT_EQ(std::get<std::string>(batch->at(0).at("userid")), "ZhangWei");
  EXPECT_EQ(std::get<std::string>(batch->at(2).at("msg")), "被拒");
  // The account is missing but the row is still in the batch, so leaving it out is the sender's
  // work and not the poll's.
  EXPECT_TRUE(db_driver::IsNull(batch->at(1).at("userid")));
}

TEST_F(WXworkPoll, AFullQueueDoesNotHoldThePoll) {
  chat::MsgChan queue(1);
  // An empty batch is enough to fill a queue with a capacity of 1. No sender is running, so a poll
  // that waited for room would hang here.
  ASSERT_TRUE(queue.Push({}));
  chat::PollMessages(*engine_, queue);  // returns with the batch waiting past the capacity
  EXPECT_EQ(Select("SELECT COUNT(*) FROM wxworkmsg WHERE status = 0"), (Rows{{"0"}}));
  EXPECT_EQ(queue.size(), 2u);
  // Closing before the pops makes the last one return empty, where on an open queue it would wait.
  queue.Close();  // the batch over the capacity is drained too
  EXPECT_TRUE(queue.Pop()->empty());
  EXPECT_EQ(queue.Pop()->size(), 3u);
  EXPECT_FALSE(queue.Pop());
}

// Whatever stops the statements, the poll must queue no batch and leave the rows pending. A
// missing statement is passed over silently, while the other two cases leave one error each.
TEST_F(WXworkPoll, StatementsThatCannotRunSendNothing) {
  struct Case {
    const char* name;
    std::string change;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"only one statement", "DELETE FROM apisql WHERE sqlname = 'updateWXworkMsg'", {}},
      {"select fails",
       "UPDATE apisql SET sqlstr = 'SELECT nosuch FROM wxworkmsg' WHERE sqlname = 'getWXworkMsg'",
       {"ERROR [select from wxworkmsg err  Error 1054: Unknown column 'nosuch' in 'SELECT' 0]"}},
      {"sqlstr null",
       "UPDATE apisql SET sqlstr = NULL WHERE sqlname = 'getWXworkMsg'",
       {"ERROR [GetMsg pnic err sqlstr is not a text]"}},
  };
  for (const auto& c : cases) {
    // Restores the statements from the demo database before each change, so one case's damage does
    // not reach the next.
    Admin({"DELETE FROM apisql",
           "INSERT INTO apisql (sqlname, sqlstr, params, enable) SELECT sqlname, sqlstr, params,"
           " enable FROM `" +
               testdb::Options().database + "`.apisql WHERE sqlname LIKE '%WXworkMsg'",
           c.change});
    // The log keeps growing over the cases, so only the lines added after this count belong to the
    // current one.
    auto before = LogLines().size();
    cron_->GetMsg();
    auto lines = LogLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + before, lines.end()), c.log) << c.name;
    EXPECT_EQ(cron_->queue().size(), 0u) << c.name;
  }
  // Checked once for all the cases: had one of them marked a row, fewer than three would still be
  // pending.
  EXPECT_EQ(Select("SELECT COUNT(*) FROM wxworkmsg WHERE status = 0"), (Rows{{"3"}}));
}

}  // namespace
