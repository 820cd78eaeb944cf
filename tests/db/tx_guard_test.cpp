/*
 * Exercises a guard that holds a transaction for the length of a scope: it commits on the way out,
 * or rolls back after a watched error or a new exception, and releases its after-commit tasks only
 * once the commit has succeeded. Rows are counted over a connection other than the guard's, so a
 * count shows what was really committed. A promise that a task fulfils shows whether and when the
 * task ran. The failure cases kill the connection, lock its account, refuse the port or let a
 * request deadline pass.
 */
#include "db/tx_guard.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "db/test_schema.hpp"
#include "db_driver/deadline.hpp"
#include "logging/log_fixture.hpp"
#include "logging/setup.hpp"
#include "support/console_capture.hpp"
#include "support/held_port.hpp"
#include "support/testdb.hpp"

namespace {

class TxGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    schema_ = restful_test::TestSchema("t_txguard");
    // The primary key matters: inserting the same value twice is how a test gets a genuine
    // duplicate error.
    testdb::FreshSchema(schema_, {"CREATE TABLE t (a INT PRIMARY KEY)"});
    engine_ = Must(db_driver::Engine::Create(testdb::Options(schema_)));
  }

  // Throws in place of asserting, because a gtest ASSERT can't be used in a function that returns
  // a value; gtest reports the exception as a failure of the test.
  template <class T>
  static T Must(e::Result<T> r) {
    if (!r) throw std::runtime_error(r.error().message);
    return std::move(r).value();
  }

  // Runs on the fixture's engine and never on a guard's session, so an open transaction's rows are
  // not in the count.
  std::int64_t Count() {
    auto rs = Must(engine_->Query("SELECT COUNT(*) FROM t"));
    return std::get<std::int64_t>(rs.rows.at(0).at(0));
  }

  // A task that reports the row count it sees once it runs.
  db::Task CountingTask(std::promise<std::int64_t>& seen) {
    // The promise is held by reference and has to outlive the task. The number it receives also
    // tells the order: 1 means that the insert was committed before the task ran.
    return [this, &seen] { seen.set_value(Count()); };
  }

  std::string schema_;
  std::shared_ptr<db_driver::Engine> engine_;
  db::TaskPool pool_{db::kAfterCommitThreads, db::kAfterCommitQueue};  // last: its tasks end before the rest goes
};

// The wait ends as soon as the value is there, so 20 seconds are spent only when a task never
// runs. The value stays in the future for a later get().
bool Ready(std::future<std::int64_t>& f) { return f.wait_for(std::chrono::seconds(20)) == std::future_status::ready; }

TEST_F(TxGuardTest, CommitsOnLeavingTheScopeAndThenRunsTheTasks) {
  std::promise<std::int64_t> seen;
  auto future = seen.get_future();
  {
    db::TxGuard tx(*engine_, db::Notice::kConsole);
    ASSERT_NE(tx.session(), nullptr);
    ASSERT_TRUE(tx.session()->Exec("INSERT INTO t VALUES (1)"));
    tx.AfterCommit(pool_, CountingTask(seen));
    EXPECT_EQ(Count(), 0);  // not yet committed
    // A wait of zero only polls: the task must not have started while the guard is open.
    EXPECT_EQ(future.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  }
  ASSERT_TRUE(Ready(future));
  EXPECT_EQ(future.get(), 1);
  // This guard is a temporary whose transaction ends with the statement; a begin that succeeded
  // leaves no watched error.
  EXPECT_FALSE(db::TxGuard(*engine_, db::Notice::kConsole).watched());
}

TEST_F(TxGuardTest, AWatchedErrorRollsBackWithTheConsoleNoticeAndDropsTheTasks) {
  std::promise<std::int64_t> seen;
  auto future = seen.get_future();
  testsupport::ConsoleCapture console(false);
  {
    db::TxGuard tx(*engine_, db::Notice::kConsole);
    ASSERT_TRUE(tx.session()->Exec("INSERT INTO t VALUES (1)"));
    tx.AfterCommit(pool_, CountingTask(seen));
    // The insert itself succeeded and the error is made by hand, so the rollback can come only
    // from Fail.
    tx.Fail(e::Error{"Error 1062: Duplicate entry '1' for key 'PRIMARY'", 1062});
  }
  EXPECT_EQ(console.Take().out, "__error: Error 1062: Duplicate entry '1' for key 'PRIMARY'\n");
  EXPECT_EQ(Count(), 0);
  // The promise is still alive, so a dropped task shows as a timeout and not as a broken promise.
  // The 300 ms give a wrongly posted task time to appear.
  EXPECT_EQ(future.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
}

TEST_F(TxGuardTest, AnExceptionRollsBack) {
  std::promise<std::int64_t> seen;
  auto future = seen.get_future();
  try {
    db::TxGuard tx(*engine_, db::Notice::kConsole);
    ASSERT_TRUE(tx.session()->Exec("INSERT INTO t VALUES (1)"));
    tx.AfterCommit(pool_, CountingTask(seen));
    // Nothing is passed to Fail here; the guard has to notice by itself that its scope is left by
    // an exception.
    throw std::runtime_error("handler failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(future.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
}

TEST_F(TxGuardTest, AGuardInsideAnUnwindingScopeStillCommits) {
  // Created while an exception is already in flight: only a new one counts as a failure.
  struct Committer {
    db_driver::Engine& engine;
    // Runs while "outer" unwinds the stack, so one exception is in flight both when the guard is
    // made and when it ends, and it commits. In the test above the number rises from none to one,
    // and it rolls back. An exception leaving this destructor would terminate the program.
    ~Committer() {
      db::TxGuard tx(engine, db::Notice::kConsole);
      EXPECT_TRUE(tx.session()->Exec("INSERT INTO t VALUES (2)").ok());
    }
  };
  try {
    Committer c{*engine_};
    throw std::runtime_error("outer");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Count(), 1);
}

// The session's connection is killed while unused and cannot be made again: the begin fails, the guard
// writes the log notice, rolls back and runs no task.
TEST_F(TxGuardTest, AFailedBeginTakesTheNoticePath) {
  logtest::ProgramDir dir;
  ASSERT_EQ(logging::Open(dir.log_files()), std::nullopt);
  // The session gets an account of its own, so that locking it later leaves the fixture's engine
  // working. An earlier run that stopped halfway may have left the account behind, hence the drop
  // first.
  testdb::Run("", {"DROP USER IF EXISTS 'txguard'@'127.0.0.1'", "CREATE USER 'txguard'@'127.0.0.1' IDENTIFIED BY 'pw1'",
                   std::string("GRANT ALL ON `") + schema_ + "`.* TO 'txguard'@'127.0.0.1'"});
  auto options = testdb::Options(schema_);
  options.host = "127.0.0.1";
  options.user = "txguard";
  options.password = "pw1";
  auto engine = Must(db_driver::Engine::Create(options));
  auto session = Must(engine->Open());
  auto id = session.connection_id();
  // A lock stops new logins but leaves open connections alone, so the kill is needed as well.
  // Locking first leaves no moment in which the session could log in again.
  testdb::Run("", {"ALTER USER 'txguard'@'127.0.0.1' ACCOUNT LOCK", "KILL " + std::to_string(id)});
  // KILL can return before the connection is gone, so the process list is polled, for about 2
  // seconds at most (200 times 10 ms).
  for (int i = 0; i < 200; ++i) {
    auto left = Must(engine_->Query("SELECT COUNT(*) FROM information_schema.processlist WHERE id = ?",
                                    {static_cast<std::int64_t>(id)}));
    if (std::get<std::int64_t>(left.rows.at(0).at(0)) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // long enough unused to be probed

  std::promise<std::int64_t> seen;
  auto future = seen.get_future();
  std::string watched;
  {
    db::TxGuard tx(std::move(session), db::Notice::kLog);
    ASSERT_TRUE(tx.watched());
    // Copied out because the log is compared after the guard has gone.
    watched = tx.watched()->message;
    // After a failed begin the session is still there, unlike when no connection could be had, but
    // it is in no transaction.
    EXPECT_FALSE(tx.session()->in_transaction());
    tx.AfterCommit(pool_, CountingTask(seen));
  }
  testdb::Run("", {"DROP USER 'txguard'@'127.0.0.1'"});
  std::string log = logtest::ReadFile(dir.log_file());
  EXPECT_NE(log.find("[ERROR]"), std::string::npos) << log;
  EXPECT_NE(log.find("[tx.Begin 事务启动失败__error: " + watched + "]"), std::string::npos) << log;
  EXPECT_EQ(future.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
}

// The connection is killed between the last statement and the commit: Commit reports the failure
// (and logs it), nothing is stored, no task runs, and leaving the scope does nothing more.
TEST_F(TxGuardTest, AFailedCommitIsReportedAndRunsNoTask) {
  logtest::ProgramDir dir;
  ASSERT_EQ(logging::Open(dir.log_files()), std::nullopt);
  std::promise<std::int64_t> seen;
  auto future = seen.get_future();
  e::Status committed;
  {
    db::TxGuard tx(*engine_, db::Notice::kConsole);
    ASSERT_TRUE(tx.session()->Exec("INSERT INTO t VALUES (1)"));
    tx.AfterCommit(pool_, CountingTask(seen));
    // Killed from another connection, so the guard learns of it only when it tries to commit.
    testdb::Run("", {"KILL " + std::to_string(tx.session()->connection_id())});
    committed = tx.Commit();
    // A Status is true when it holds an error. The second call must return the same failure as the
    // first.
    auto again = tx.Commit();  // said once, kept
    ASSERT_TRUE(again && committed);
    EXPECT_EQ(again->message, committed->message);
  }
  ASSERT_TRUE(committed);
  EXPECT_EQ(Count(), 0);
  std::string log = logtest::ReadFile(dir.log_file());
  EXPECT_NE(log.find("[tx.Commit 事务提交失败__error: " + committed->message + "]"), std::string::npos) << log;
  EXPECT_EQ(future.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
}

// A read ends its transaction too: the pooled connection holds no snapshot into the next request.
TEST_F(TxGuardTest, AReadIsCommittedWithTheScope) {
  auto options = testdb::Options(schema_);
  // With a single connection the second read has to reuse the one from the first. Were the first
  // transaction still open on it, a repeatable-read snapshot would hide the new row and the count
  // would stay 0.
  options.max_open = options.max_idle = 1;
  auto engine = Must(db_driver::Engine::Create(options));
  const auto read = [&] {
    db::TxGuard tx(*engine, db::Notice::kConsole);
    return std::get<std::int64_t>(Must(tx.session()->Query("SELECT COUNT(*) FROM t")).rows.at(0).at(0));
  };
  EXPECT_EQ(read(), 0);
  EXPECT_EQ(engine->idle_connections(), 1);
  ASSERT_TRUE(engine_->Exec("INSERT INTO t VALUES (1)"));
  EXPECT_EQ(read(), 1);
}

// A failed statement of a write undoes the ones before it.
TEST_F(TxGuardTest, AFailedStatementRollsBackTheEarlierOnes) {
  // Stored outside any guard, so this row survives the rollback and makes the later insert of 1 a
  // duplicate.
  ASSERT_TRUE(engine_->Exec("INSERT INTO t VALUES (1)"));
  testsupport::ConsoleCapture console(false);
  {
    db::TxGuard tx(*engine_, db::Notice::kConsole);
    ASSERT_TRUE(tx.session()->Exec("INSERT INTO t VALUES (2)"));
    auto dup = tx.session()->Exec("INSERT INTO t VALUES (1)");
    ASSERT_FALSE(dup);
    // On a duplicate key MySQL undoes only the failing statement; row 2 would be committed if the
    // error were not handed to the guard.
    tx.Fail(dup.error());
  }
  EXPECT_EQ(console.Take().out.rfind("__error: Error 1062: ", 0), 0u);
  EXPECT_EQ(Count(), 1);
}

TEST_F(TxGuardTest, CommitEndsTheTransactionBeforeTheScopeDoes) {
  std::promise<std::int64_t> seen;
  auto future = seen.get_future();
  {
    db::TxGuard tx(*engine_, db::Notice::kConsole);
    ASSERT_TRUE(tx.session()->Exec("INSERT INTO t VALUES (1)"));
    tx.AfterCommit(pool_, CountingTask(seen));
    EXPECT_FALSE(tx.Commit());
    EXPECT_EQ(Count(), 1);  // committed while the guard still lives
    // The task is released by Commit itself, not by the end of the scope.
    ASSERT_TRUE(Ready(future));
  }
  EXPECT_EQ(future.get(), 1);
}

TEST_F(TxGuardTest, NoConnectionAtAllIsTheWatchedError) {
  auto options = testdb::Options(schema_);
  const testsupport::HeldPort refusing(testsupport::HeldPort::Use::kRefusing);
  options.port = refusing.port();
  auto engine = Must(db_driver::Engine::Create(options));
  testsupport::ConsoleCapture console(false);
  {
    db::TxGuard tx(*engine, db::Notice::kConsole);
    // The guard's constructor does not throw when no connection can be had, so a caller must check
    // session() before using it.
    EXPECT_EQ(tx.session(), nullptr);
    ASSERT_TRUE(tx.watched());
  }
  EXPECT_EQ(console.Take().out.rfind("__error: ", 0), 0u);
}

TEST_F(TxGuardTest, AWriteThatOutlastsTheRequestDeadlineIsNotCommitted) {
  auto engine = Must(db_driver::Engine::Create([this] {
    auto o = testdb::Options(schema_);
    o.request_timeout = std::chrono::seconds(1);
    return o;
  }()));
  {
    // Declared before the guard and so destroyed after it: the guard's end still falls under the
    // request's deadline.
    db_driver::RequestDeadline request;
    db::TxGuard tx(*engine, db::Notice::kConsole);
    ASSERT_NE(tx.session(), nullptr);
    ASSERT_TRUE(tx.session()->Exec("INSERT INTO t VALUES (1)"));
    EXPECT_FALSE(tx.session()->Query("SELECT SLEEP(2)").ok());  // the deadline ends it after 1 s
    EXPECT_TRUE(tx.Commit());                                   // a failure, not an answer of success
  }
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(engine->idle_connections(), 0);  // the connection of the stalled wait is not pooled
}

}  // namespace
