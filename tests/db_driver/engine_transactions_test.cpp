// Transactions opened by their first statement, and one-shot statements committed on their own.
#include <chrono>
#include <map>
#include <thread>

#include "db_driver/engine_fixture.hpp"

namespace {

using db_driver::Cell;

class EngineTransactions : public EngineTest {
 protected:
  void SetUp() override {
    Fresh({"CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB"}, [](db_driver::EngineOptions& o) {
      o.max_open = 1;  // every session and statement of the test shares one connection
      o.max_idle = 1;
    });
    other_ = NewEngine();
  }

  // The rows of t as another connection sees them.
  std::int64_t Seen() { return std::get<std::int64_t>(Must(other_->Query("SELECT COUNT(*) FROM t")).rows.at(0).at(0)); }

  // The server's counters of the session's own connection.
  static std::map<std::string, std::int64_t> Counters(db_driver::Session& s) {
    auto rs =
        Must(s.Query("SHOW SESSION STATUS WHERE Variable_name IN ('Questions', 'Com_begin', 'Com_commit',"
                     " 'Com_rollback', 'Com_set_option')"));
    std::map<std::string, std::int64_t> counters;
    for (const auto& row : rs.rows)
      counters[std::get<std::string>(row.at(0))] = std::stoll(std::get<std::string>(row.at(1)));
    return counters;
  }

  static void ExpectDuplicate(const e::Result<db_driver::ExecResult>& r) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, 1062u) << r.error().message;
  }

  static std::map<std::string, std::int64_t> Delta(std::map<std::string, std::int64_t> after,
                                                   const std::map<std::string, std::int64_t>& before) {
    for (auto& [name, n] : after) n -= before.at(name);
    return after;
  }

  std::shared_ptr<db_driver::Engine> other_;
};

TEST_F(EngineTransactions, ARequestTransactionCostsItsStatementsAndTheCommit) {
  auto s = Must(engine_->Open());
  const auto statements = [&] {
    Must(s.Begin());
    Must(s.Query("SELECT COUNT(*) FROM t WHERE id > ?", {std::int64_t{0}}));
    Must(s.Query("SELECT id FROM t WHERE id = ?", {std::int64_t{1}}));
    Must(s.Commit());
  };
  statements();  // prepares and caches the statements
  Must(s.Begin());
  const auto before = Counters(s);
  Must(s.Commit());
  statements();
  Must(s.Begin());
  const auto after = Counters(s);
  Must(s.Commit());
  // The commit after the first count, the two statements and their commit, the second count.
  EXPECT_EQ(Delta(after, before),
            (std::map<std::string, std::int64_t>{
                {"Com_begin", 0}, {"Com_commit", 2}, {"Com_rollback", 0}, {"Com_set_option", 0}, {"Questions", 5}}));
  // A transaction that sent nothing sends no commit either.
  Must(s.Begin());
  Must(s.Commit());
  Must(s.Begin());
  Must(s.Rollback());
  Must(s.Begin());
  EXPECT_EQ(Delta(Counters(s), after)["Questions"], 2);  // the commit after the count, this count
  Must(s.Commit());
}

TEST_F(EngineTransactions, OneShotStatementsCostOneRoundTripEach) {
  Must(engine_->Query("SELECT id FROM t WHERE id = ?", {std::int64_t{1}}));
  const auto before = [&] {
    auto s = Must(engine_->Open());
    return Counters(s);
  }();
  Must(engine_->Query("SELECT id FROM t WHERE id = ?", {std::int64_t{1}}));
  Must(engine_->Exec("INSERT INTO t VALUES (1)"));
  Must(engine_->Query("SELECT COUNT(*) FROM t"));
  auto s = Must(engine_->Open());
  EXPECT_EQ(Delta(Counters(s), before),
            (std::map<std::string, std::int64_t>{
                {"Com_begin", 0}, {"Com_commit", 0}, {"Com_rollback", 0}, {"Com_set_option", 0}, {"Questions", 4}}));
}

// The one connection goes from transactions to one-shot statements and back: each one-shot
// statement is committed at once, and a one-shot read sees what others committed since.
TEST_F(EngineTransactions, OneShotStatementsAreCommittedAtOnceBetweenTransactions) {
  for (std::int64_t id = 1; id <= 3; ++id) {
    SCOPED_TRACE(id);
    {
      auto s = Must(engine_->Open());
      Must(s.Begin());
      Must(s.Query("SELECT COUNT(*) FROM t"));
      Must(s.Commit());
    }
    Must(engine_->Exec("INSERT INTO t VALUES (?)", {id * 10}));
    EXPECT_EQ(Seen(), id);
    Must(other_->Exec("INSERT INTO t VALUES (?)", {id * 10 + 1}));
    EXPECT_EQ(Must(engine_->Query("SELECT COUNT(*) FROM t")).rows.at(0).at(0), Cell(id + 1));
    auto s = Must(engine_->Open());  // outside a transaction, a session commits each statement
    Must(s.Exec("DELETE FROM t WHERE id = ?", {id * 10 + 1}));
    EXPECT_EQ(Seen(), id);
    Must(other_->Exec("INSERT INTO t VALUES (?)", {id * 10 + 1}));
    EXPECT_EQ(Must(s.Query("SELECT COUNT(*) FROM t")).rows.at(0).at(0), Cell(id + 1));
    Must(s.Exec("DELETE FROM t WHERE id = ?", {id * 10 + 1}));
  }
  EXPECT_EQ(engine_->open_connections(), 1);
}

TEST_F(EngineTransactions, NoSessionSeesAnothersUncommittedRows) {
  auto unlimited = NewEngine();
  auto writer = Must(unlimited->Open());
  auto reader = Must(unlimited->Open());
  Must(writer.Begin());
  Must(writer.Exec("INSERT INTO t VALUES (1)"));
  Must(reader.Begin());
  EXPECT_EQ(Must(reader.Query("SELECT COUNT(*) FROM t")).rows.at(0).at(0), Cell(std::int64_t{0}));
  Must(writer.Commit());
  Must(reader.Commit());
  Must(reader.Begin());
  EXPECT_EQ(Must(reader.Query("SELECT COUNT(*) FROM t")).rows.at(0).at(0), Cell(std::int64_t{1}));
  Must(reader.Commit());
}

TEST_F(EngineTransactions, AFailedStatementLeavesTheEarlierOnesToTheRollback) {
  Must(engine_->Exec("INSERT INTO t VALUES (1)"));
  for (bool first : {true, false}) {
    SCOPED_TRACE(first ? "the first statement fails" : "a later statement fails");
    auto s = Must(engine_->Open());
    Must(s.Begin());
    if (!first) Must(s.Exec("INSERT INTO t VALUES (2)"));
    ExpectDuplicate(s.Exec("INSERT INTO t VALUES (1)"));
    EXPECT_TRUE(s.in_transaction());
    Must(s.Rollback());
    EXPECT_FALSE(s.in_transaction());
    EXPECT_EQ(Seen(), 1);
  }
  EXPECT_EQ(engine_->idle_connections(), 1);  // pooled again after the rollback
  Must(engine_->Exec("INSERT INTO t VALUES (3)"));
  EXPECT_EQ(Seen(), 2);
}

// After an implicit commit inside a transaction, the rest of it runs with auto-commit, as it does
// after an explicit begin.
TEST_F(EngineTransactions, AnImplicitCommitEndsTheTransactionOnTheServer) {
  auto s = Must(engine_->Open());
  Must(s.Begin());
  Must(s.Exec("INSERT INTO t VALUES (1)"));
  Must(s.Exec("CREATE TABLE u (id INT) ENGINE=InnoDB"));
  EXPECT_EQ(Seen(), 1);
  Must(s.Exec("INSERT INTO t VALUES (2)"));
  EXPECT_EQ(Seen(), 2);
  EXPECT_TRUE(s.in_transaction());
  Must(s.Rollback());
  EXPECT_EQ(Seen(), 2);
  Must(s.Begin());  // the next transaction runs in one again
  Must(s.Exec("INSERT INTO t VALUES (3)"));
  EXPECT_EQ(Seen(), 2);
  Must(s.Rollback());
  EXPECT_EQ(Seen(), 2);
}

// A procedure that fails halfway keeps its earlier statements when called outside a transaction
// (each is committed on its own) and loses them with the rollback of one.
TEST_F(EngineTransactions, AFailedProcedureInsideAndOutsideATransaction) {
  testdb::Run(schema_,
              {"CREATE PROCEDURE twice(IN k INT) BEGIN INSERT INTO t VALUES (k); INSERT INTO t VALUES (k); END"});
  ExpectDuplicate(engine_->Exec("CALL twice(1)"));
  EXPECT_EQ(Seen(), 1);
  auto s = Must(engine_->Open());
  ExpectDuplicate(s.Exec("CALL twice(?)", {std::int64_t{2}}));
  EXPECT_EQ(Seen(), 2);
  Must(s.Begin());
  ExpectDuplicate(s.Exec("CALL twice(?)", {std::int64_t{3}}));
  Must(s.Rollback());
  EXPECT_EQ(Seen(), 2);
}

}  // namespace
