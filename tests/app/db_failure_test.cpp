/*
 * Checks how a database error turns into a log line and a JSON answer, both on its own and inside
 * an open transaction. The fixture makes a schema with one table, an engine on it, the error texts
 * built on that engine, and a log file in a directory of its own. The tests note how long the log
 * is, act, and then look at what was added. The answers have status 200 even for failures; the
 * error text stands in data.
 */
#include "app/db_failure.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "db/test_schema.hpp"
#include "logging/log_fixture.hpp"
#include "logging/setup.hpp"
#include "support/testdb.hpp"

namespace {

std::string Body(const http::Context& c) { return std::get<std::string>(c.response.body); }

class DbFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    schema_ = restful_test::TestSchema("t_dbfail");
    testdb::FreshSchema(schema_, {"CREATE TABLE t (a INT PRIMARY KEY)"});
    auto engine = db_driver::Engine::Create(testdb::Options(schema_));
    // The throw ends SetUp before engine_ is used; googletest reports it as a failure and skips
    // the test body.
    if (!engine) throw std::runtime_error(engine.error().message);
    engine_ = std::move(engine).value();
    errors_.emplace(engine_);
    ASSERT_EQ(logging::Open(dir_.log_files()), std::nullopt);
  }
  std::string Log() const { return logtest::ReadFile(dir_.log_file()); }
  // A failed query gives -1, which no real count can equal.
  std::int64_t Rows() {
    auto rs = engine_->Query("SELECT COUNT(*) FROM t");
    return rs ? std::get<std::int64_t>(rs->rows.at(0).at(0)) : -1;
  }

  logtest::ProgramDir dir_;
  std::string schema_;
  std::shared_ptr<db_driver::Engine> engine_;
  // Optional because it is built from engine_, which exists once SetUp has run. Declared after
  // engine_, it is destroyed before it.
  std::optional<db::ErrorTexts> errors_;
};

// Texts that begin with a Chinese character are shown as they are, so no lookup is involved.
TEST_F(DbFailureTest, LogsFromTheCallersFileThenAnswersTheTranslatedText) {
  struct Case {
    const char* lead;
    const char* suffix;
    const char* body;
    const char* line;  // nullptr: no log line
  };
  // The lead goes to the log and the suffix to the answer, neither to both; without a lead nothing
  // is logged.
  const Case cases[] = {
      {"", "", R"({"code":200,"data":"单号已存在","msg":"fail"})", nullptr},
      {"GetDataByName  err: ", "", R"({"code":200,"data":"单号已存在","msg":"fail"})",
       "[GetDataByName  err:  单号已存在]"},
      {"", "  m-7", R"({"code":200,"data":"单号已存在  m-7","msg":"fail"})", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lead);
    const std::string before = Log();
    http::Context ctx;
    app::AnswerDbError(app::Reply{ctx}, *errors_, "单号已存在", c.lead, c.suffix);
    EXPECT_EQ(ctx.response.status, 200);
    EXPECT_EQ(Body(ctx), c.body);
    const std::string added = Log().substr(before.size());
    if (c.line == nullptr) {
      EXPECT_EQ(added, "");
    } else {
      // The line names this test's source file, where AnswerDbError is called, so moving that call
      // into a helper elsewhere would break the check.
      EXPECT_EQ(added.rfind("[ERROR][db_failure_test.cpp:", 0), 0u) << added;
      EXPECT_NE(added.find(c.line), std::string::npos) << added;
    }
  }
}

// Ended at once, the transaction has rolled back and written its notice when the answer is
// written; left to its scope, it does so only there.
TEST_F(DbFailureTest, AFailedStepRollsBackNowOrWithTheScope) {
  const std::string notice = "[tx.Begin 事务启动失败__error: 值不能为空]";
  for (auto end : {app::TxEnd::kNow, app::TxEnd::kAtScope}) {
    SCOPED_TRACE(end == app::TxEnd::kNow ? "now" : "at scope");
    const std::size_t before = Log().size();
    http::Context ctx;
    {
      db::TxGuard tx(*engine_, db::Notice::kLog);
      ASSERT_TRUE(tx.session()->Exec("INSERT INTO t VALUES (1)"));
      // For a transaction that has begun this returns false and writes nothing, and the caller
      // goes on.
      EXPECT_FALSE(app::AnswerFailedBegin(app::Reply{ctx}, *errors_, tx));
      EXPECT_FALSE(ctx.written());
      app::AnswerTxError(app::Reply{ctx}, *errors_, tx, e::Error{"值不能为空"}, end, "UpdateAndInsert err:");
      EXPECT_EQ(Body(ctx), R"({"code":200,"data":"值不能为空","msg":"fail"})");
      const std::string log = Log().substr(before);
      const auto lead = log.find("[UpdateAndInsert err: 值不能为空]");
      ASSERT_NE(lead, std::string::npos) << log;
      if (end == app::TxEnd::kNow) {
        const auto rollback = log.find(notice);
        EXPECT_NE(rollback, std::string::npos) << log;
        // The error's own line comes first and the rollback notice after it.
        EXPECT_GT(rollback, lead) << log;
      } else {
        EXPECT_EQ(log.find(notice), std::string::npos) << log;
      }
    }
    // Searched after the scope has closed, by which time both ways of ending have rolled back.
    EXPECT_NE(Log().find(notice, before), std::string::npos);
    // The rollback also matters for the next round: a row left over would make its insert of key 1
    // fail as a duplicate.
    EXPECT_EQ(Rows(), 0);
  }
}

}  // namespace
