/*
 * Checks the JSON that the statement helpers return, first directly on the engine and then inside
 * a session's transaction. A failed statement must leave that transaction open, so that the caller
 * decides on the rollback.
 */
#include <gtest/gtest.h>

#include "db/fixture.hpp"
#include "db/query.hpp"

using Json = nlohmann::json;

namespace {

class Execute : public restful_test::DbTest {
 protected:
  void SetUp() override { Open({"CREATE TABLE e (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(10) UNIQUE)"}); }
};

TEST_F(Execute, InsertAndUnchangingUpdate) {
  auto ins = db::ExecQuery(*engine_, "INSERT INTO e (v) VALUES (?)", {std::string("x")});
  ASSERT_TRUE(ins.ok()) << ins.error().message;
  EXPECT_EQ(*ins, Json::parse(R"({"result":{},"LastInsertId":1,"RowsAffected":1})"));
  // MySQL counts changed rows, not matched ones: v is 'x' already, so RowsAffected is 0.
  auto upd = db::ExecQuery(*engine_, "UPDATE e SET v = 'x' WHERE id = 1", {});
  ASSERT_TRUE(upd.ok()) << upd.error().message;
  EXPECT_EQ(*upd, Json::parse(R"({"result":{},"LastInsertId":0,"RowsAffected":0})"));
}

TEST_F(Execute, SessionRoutineFailureLeavesTheTransactionToRollBack) {
  auto s = Session();
  ASSERT_FALSE(s.Begin());
  auto ins = db::ExecQueryT(s, "INSERT INTO e (v) VALUES (?)", {std::string("y")});
  ASSERT_TRUE(ins.ok()) << ins.error().message;
  EXPECT_EQ((*ins)["LastInsertId"], 1);
  testing::internal::CaptureStdout();
  // The unique key on v refuses the second 'y' with error 1062, and the failure is also printed to
  // standard output.
  auto dup = db::ExecQueryT(s, "INSERT INTO e (v) VALUES (?)", {std::string("y")});
  const auto out = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(dup.ok());
  EXPECT_EQ(dup.error().code, 1062u);
  EXPECT_EQ(out, "exe " + dup.error().message + "\n");
  auto bad = db::QueryByMapT(s, "SELECT nothing FROM e", 0, 1, {});
  ASSERT_FALSE(bad.ok());
  EXPECT_TRUE(s.in_transaction());
  // The session still sees its own insert; after the rollback the list is null.
  auto seen = db::QueryByMapT(s, "SELECT v FROM e", 0, 0, {});
  ASSERT_TRUE(seen.ok()) << seen.error().message;
  EXPECT_EQ((*seen)["total"], 1);
  ASSERT_FALSE(s.Rollback());
  auto after = db::QueryByMap(*engine_, "SELECT v FROM e", 0, 0, {});
  ASSERT_TRUE(after.ok());
  EXPECT_EQ((*after)["list"], nullptr);
}

}  // namespace
