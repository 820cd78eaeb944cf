// GetPartsInfo: the daily summary rows of the ERP synchronisation in wxworkmsg.
#include "chat/parts_summary.hpp"

#include <gtest/gtest.h>

#include "chat/jobs_fixture.hpp"

namespace {

using Rows = std::vector<std::vector<std::string>>;
using wxwork_test::JobsTest;

// Sets up users and roles so that the flag easInformationReception alone decides who receives.
// User 1 is disabled and one of its roles is too, yet it still counts. User 3 and its role are
// enabled but lack the flag.
class WXworkSummary : public JobsTest {
 protected:
  void SetUp() override {
    JobsTest::SetUp();
    // users 1 and 2 receive (1 through two roles), 3 does not
    Admin(
        {"INSERT INTO role (id, name, enable, easInformationReception) VALUES (1, 'a', 1, 0), (2, 'b', 0, 1),"
         " (3, 'c', 1, 1)",
         "INSERT INTO user (id, username, empid, enable) VALUES (1, 'u1', 1001, 0), (2, 'u2', NULL, 1),"
         " (3, 'u3', 1003, 1)",
         "INSERT INTO user_role (user_id, role_id) VALUES (1, 2), (1, 3), (2, 3), (3, 1)"});
  }
  // The userid column is filled from the user's empid, so user 2, who has none, shows up as NULL.
  Rows Summary() { return Select("SELECT date, userid, msg, formcode, type, note FROM wxworkmsg ORDER BY id"); }
};

TEST_F(WXworkSummary, OneRowPerRecipientWithTheDaysCounts) {
  // Only the last 24 hours count: the parts at 1 and 23 hours are the two successes and the one at
  // 2 hours is the failure, while those at 25 and 30 hours fall outside. These times come from the
  // database's own clock, not the fake one.
  Admin(
      {"INSERT INTO parts (chargeDate, issync) VALUES (NOW() - INTERVAL 1 HOUR, 1), (NOW() - INTERVAL 23 HOUR, 1),"
       " (NOW() - INTERVAL 2 HOUR, 0), (NOW() - INTERVAL 25 HOUR, 1), (NOW() - INTERVAL 30 HOUR, 0)"});
  Captured([&] { cron_->GetPartsInfo(); });
  const std::string text = "【eas】同步成功2条同步失败1条";
  // User 1 holds two receiving roles but must get a single row.
  EXPECT_EQ(Summary(),
            (Rows{{"2026-03-05", "1001", text, "eas", "0", "NULL"}, {"2026-03-05", "NULL", text, "eas", "0", "NULL"}}));
  EXPECT_EQ(LogLines(), std::vector<std::string>{});
  EXPECT_EQ(out_ + err_, "");
}

TEST_F(WXworkSummary, ADayWithoutPartsStillGetsItsRows) {
  // Moves the date written to the rows from 5 to 6 March.
  clock_.Advance(std::chrono::hours(24));
  cron_->GetPartsInfo();
  EXPECT_EQ(Summary(), (Rows{{"2026-03-06", "1001", "【eas】同步成功0条同步失败0条", "eas", "0", "NULL"},
                             {"2026-03-06", "NULL", "【eas】同步成功0条同步失败0条", "eas", "0", "NULL"}}));
}

TEST_F(WXworkSummary, NoRecipientOrAFailedQueryWritesNothing) {
  Admin({"UPDATE role SET easInformationReception = 0"});
  cron_->GetPartsInfo();
  EXPECT_EQ(Summary(), Rows{});
  EXPECT_EQ(LogLines(), std::vector<std::string>{});

  // There are still no recipients, yet the missing table is reported, so the counts are queried
  // even when nobody would receive them.
  Admin({"DROP TABLE parts"});
  cron_->GetPartsInfo();
  EXPECT_EQ(Summary(), Rows{});
  EXPECT_EQ(LogLines(), std::vector<std::string>{
                            "ERROR [获取备件同步成功与否__error: Error 1146: Table 'SCHEMA.parts' doesn't exist]"});
}

TEST_F(WXworkSummary, AFailedInsertIsLogged) {
  // Makes the row for user 2 fail, since its empid is NULL. The row for user 1 stays, so one
  // failed insert does not undo another.
  Admin({"ALTER TABLE wxworkmsg MODIFY userid VARCHAR(64) NOT NULL"});
  cron_->GetPartsInfo();
  EXPECT_EQ(Summary(), (Rows{{"2026-03-05", "1001", "【eas】同步成功0条同步失败0条", "eas", "0", "NULL"}}));
  EXPECT_EQ(LogLines(), std::vector<std::string>{
                            "ERROR [插入eas同步信息到微信信息表__error: Error 1048: Column 'userid' cannot be null]"});
}

}  // namespace
