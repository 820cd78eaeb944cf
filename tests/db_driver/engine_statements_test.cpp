// Statements on sessions: bound texts, execution results, transactions, CALL, streaming, errors.
#include <chrono>
#include <stdexcept>

#include "db_driver/deadline.hpp"
#include "db_driver/engine_fixture.hpp"
#include "support/row_lock.hpp"

namespace {

using db_driver::Args;
using db_driver::Cell;
using db_driver::Row;

// Each test calls Fresh before anything else, with the statements that build the tables it needs
// and, in some, a callback that changes the engine's options.
class EngineStatements : public EngineTest {
 protected:
  // Runs through the engine and not through a session the test holds, so a test with an open
  // transaction sees only committed rows here. The table name is concatenated because SQL
  // placeholders stand for values, not identifiers. COUNT(*) arrives as a signed 64-bit cell, and
  // std::get throws if the cell holds another type.
  std::int64_t Count(const std::string& table) {
    auto rs = Must(engine_->Query("SELECT COUNT(*) FROM " + table));
    return std::get<std::int64_t>(rs.rows.at(0).at(0));
  }
};

// Each text goes in through one placeholder and is looked up through another. Pasted between
// quotes, the last text would turn the lookup into name = '' OR '1'='1' and match all nine rows,
// which the check for exactly one row would catch.
TEST_F(EngineStatements, TextArgumentsAreBoundNeverPasted) {
  Fresh({"CREATE TABLE p (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(100))"});
  const std::vector<std::string> texts = {"O'Brien",       "say \"hi\"", "x'; DROP TABLE p; --",
                                          "back\\slash",   "semi;colon", "?",
                                          "Ω ünïcode ✓ 😀", "",           "' OR '1'='1"};
  std::uint64_t id = 0;
  for (const auto& text : texts) {
    auto r = Must(engine_->Exec("INSERT INTO p (name) VALUES (?)", {text}));
    EXPECT_EQ(r.rows_affected, 1u);
    // The table is new and filled one row at a time, so the generated keys run 1, 2, 3 and so on.
    EXPECT_EQ(r.last_insert_id, ++id);
  }
  for (const auto& text : texts) {
    auto rs = Must(engine_->Query("SELECT name FROM p WHERE name = ?", {text}));
    ASSERT_EQ(rs.rows.size(), 1u) << text;
    EXPECT_EQ(rs.rows[0][0], Cell(text));
  }
  EXPECT_EQ(Count("p"), std::int64_t(texts.size()));
}

TEST_F(EngineStatements, ExecReportsRowsChanged) {
  Fresh({"CREATE TABLE c (id INT PRIMARY KEY, n INT)", "INSERT INTO c VALUES (1, 0), (2, 0), (3, 5)"});
  // Rows 1 and 2 hold 0 and become 5; row 3 holds 5 already and does not match. After this all
  // three rows hold 5, so the next update matches three rows but must report 0: the count is of
  // rows changed, not of rows found.
  EXPECT_EQ(Must(engine_->Exec("UPDATE c SET n = 5 WHERE n = ?", {std::int64_t{0}})).rows_affected, 2u);
  EXPECT_EQ(Must(engine_->Exec("UPDATE c SET n = 5")).rows_affected, 0u);  // changes nothing
  EXPECT_EQ(Must(engine_->Exec("DELETE FROM c WHERE id > 1")).rows_affected, 2u);
  EXPECT_EQ(Must(engine_->Exec("INSERT INTO c VALUES (9, 9)")).last_insert_id, 0u);  // no auto-increment
}

TEST_F(EngineStatements, WrongArgumentCountIsRefusedAndTheSessionGoesOn) {
  Fresh();
  auto s = Must(engine_->Open());
  // Two placeholders against one argument. The error carries no "Error <number>:" prefix, unlike
  // the server errors checked further down.
  auto r = s.Query("SELECT ?, ?", {std::int64_t{1}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "expected 2 arguments, got 1");
  // Runs on the same session, so it also shows that the refused statement left nothing pending on
  // the connection.
  EXPECT_EQ(Must(s.Query("SELECT ?", {std::int64_t{4}})).rows.at(0).at(0), Cell(std::int64_t{4}));
}

TEST_F(EngineStatements, CommitKeepsAndRollbackUndoes) {
  // The engine is named because a rollback undoes nothing in a table without transactions.
  Fresh({"CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB"});
  {
    auto s = Must(engine_->Open());
    Must(s.Begin());
    EXPECT_TRUE(s.in_transaction());
    Must(s.Exec("INSERT INTO t VALUES (?)", {std::int64_t{1}}));
    EXPECT_EQ(Count("t"), 0);  // not visible to another connection yet
    Must(s.Commit());
    EXPECT_FALSE(s.in_transaction());
    Must(s.Begin());
    Must(s.Exec("INSERT INTO t VALUES (?)", {std::int64_t{2}}));
    // Begin returns an optional error, so having a value means it was refused. The first
    // transaction stays open, and the Rollback below still undoes row 2.
    EXPECT_TRUE(s.Begin().has_value()) << "a second Begin must be refused";
    Must(s.Rollback());
    EXPECT_FALSE(s.in_transaction());
  }
  EXPECT_EQ(Count("t"), 1);
}

TEST_F(EngineStatements, SessionEndingInsideATransactionRollsBack) {
  // One idle slot lets the pool keep the connection when the session ends, so the next Open can
  // get the same one back.
  Fresh({"CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB"}, [](db_driver::EngineOptions& o) { o.max_idle = 1; });
  std::uint64_t id = 0;
  {
    auto s = Must(engine_->Open());
    // Kept outside the block because the session is gone by the time the ids are compared.
    id = s.connection_id();
    Must(s.Begin());
    Must(s.Exec("INSERT INTO t VALUES (1)"));
  }
  EXPECT_EQ(engine_->idle_connections(), 1);  // rolled back, then pooled
  auto s = Must(engine_->Open());
  EXPECT_EQ(s.connection_id(), id);
  EXPECT_FALSE(s.in_transaction());
  Must(s.Exec("INSERT INTO t VALUES (2)"));  // auto-commit again
  // Read on the very connection that inserted row 1, where an uncommitted row would still be
  // visible. Finding only row 2 therefore proves the rollback.
  EXPECT_EQ(Must(s.Query("SELECT id FROM t")).rows, (std::vector<Row>{{std::int64_t{2}}}));
}

TEST_F(EngineStatements, CallDrainsEveryResultSetBeforeTheNextStatement) {
  // The INSERT comes after both SELECTs, so a row in log shows that a call ran to its end and not
  // just up to the sets that were read.
  Fresh({"CREATE TABLE log (n INT)",
         "CREATE PROCEDURE two_sets(IN k INT) BEGIN"
         " SELECT k AS a; SELECT 'x' AS b, k + 1 AS c; INSERT INTO log VALUES (k); END"});
  auto s = Must(engine_->Open());
  // The same call without arguments and with one, to cover the text and the prepared protocol.
  for (const auto& [sql, args] :
       std::vector<std::pair<std::string, Args>>{{"CALL two_sets(7)", {}}, {"CALL two_sets(?)", {std::int64_t{7}}}}) {
    auto sets = Must(s.QueryAll(sql, args));
    // A CALL also ends with a status of its own, which must not show up as a third set.
    ASSERT_EQ(sets.size(), 2u) << sql;
    EXPECT_EQ(sets[0].columns.at(0).name, "a");
    EXPECT_EQ(sets[0].rows, (std::vector<Row>{{std::int64_t{7}}}));
    EXPECT_EQ(sets[1].columns.at(1).name, "c");
    EXPECT_EQ(sets[1].rows, (std::vector<Row>{{std::string("x"), std::int64_t{8}}}));
    // Query keeps the first set and still drains the rest.
    EXPECT_EQ(Must(s.Query(sql, args)).rows, (std::vector<Row>{{std::int64_t{7}}}));
    // QueryAll and Query each ran the procedure once, hence two rows. The statement also needs a
    // drained connection: with results left unread, the client library refuses the next command.
    EXPECT_EQ(Must(s.Query("SELECT COUNT(*) FROM log")).rows.at(0).at(0), Cell(std::int64_t{2}));
    // Empties the table so that the second round counts from zero again.
    Must(s.Exec("DELETE FROM log"));
  }
}

// Checks rows as they arrive and keeps only counters and the columns, so the length of a stream
// does not matter for memory.
struct Collect : db_driver::RowSink {
  std::vector<db_driver::Column> cols;
  std::int64_t rows = 0;
  bool in_order = true;
  // The row count is never negative, so -1 in throw_at or done_at switches that behaviour off.
  std::int64_t throw_at = -1;
  std::int64_t done_at = -1;
  void columns(const std::vector<db_driver::Column>& c) override { cols = c; }
  void row(const Row& r) override {
    // Counts before comparing: with throw_at 10 the tenth row throws, after nine were accepted.
    if (++rows == throw_at) throw std::runtime_error("sink gave up");
    // The n-th row must carry n and a pad of 300 characters. Once false, the flag stays false, so
    // one check at the end covers the whole stream.
    in_order = in_order && r.at(0) == Cell(rows) && std::get<std::string>(r.at(1)).size() == 300;
  }
  // True only while the count equals done_at. A row delivered after that would raise the count,
  // and the test's check of sink.rows would fail.
  bool done() const override { return rows == done_at; }
};

// seq_1_to_20000 is a virtual table of MariaDB's sequence engine, so no rows need inserting. Bound
// to 0, the condition keeps all of them and only serves to bring in an argument.
const std::string kSequence = "SELECT seq AS n, REPEAT('x', 300) AS pad FROM seq_1_to_20000 WHERE seq > ?";

TEST_F(EngineStatements, StreamHandsRowsOneByOne) {
  Fresh();
  // The second entry cuts the query off before its WHERE, which gives the same rows without an
  // argument.
  for (const auto& [sql, args] : std::vector<std::pair<std::string, Args>>{
           {kSequence, {std::int64_t{0}}}, {kSequence.substr(0, kSequence.find(" WHERE")), {}}}) {
    Collect sink;
    Must(engine_->Stream(sql, args, sink));
    EXPECT_EQ(sink.rows, 20000);
    EXPECT_TRUE(sink.in_order);
    ASSERT_EQ(sink.cols.size(), 2u);
    EXPECT_EQ(sink.cols[1].name, "pad");
  }
}

TEST_F(EngineStatements, ConnectionLeftHalfReadIsDropped) {
  Fresh();
  Collect sink;
  sink.throw_at = 10;
  // The sink's exception must pass through Stream unchanged. Rows are still unread at that point,
  // so the connection can't serve another statement and has to be closed, not pooled.
  EXPECT_THROW(engine_->Stream(kSequence, {std::int64_t{0}}, sink), std::runtime_error);
  EXPECT_EQ(engine_->open_connections(), 0);
  EXPECT_EQ(engine_->idle_connections(), 0);
  EXPECT_EQ(Must(engine_->Query("SELECT 1")).rows.size(), 1u);
}

// A sink that takes no more rows ends the reading: of a result of 30 GB the rest is neither read
// nor left running on the server, and the connection is not pooled. In a transaction, the
// transaction is gone with the connection, so that its commit fails. (Reading on would take
// minutes: the request's deadline ends it sooner.)
TEST_F(EngineStatements, StreamEndsWhereTheSinkIsDone) {
  Fresh({"CREATE TABLE log (k INT)"}, [](db_driver::EngineOptions& o) { o.request_timeout = std::chrono::seconds(5); });
  const std::string huge = "SELECT seq AS n, REPEAT('x', 300) AS pad FROM seq_1_to_100000000";
  for (bool in_transaction : {false, true})
    for (const auto& [sql, args] :
         std::vector<std::pair<std::string, Args>>{{huge + " WHERE seq > ?", {std::int64_t{0}}}, {huge, {}}}) {
      SCOPED_TRACE(std::string(args.empty() ? "text" : "prepared") + (in_transaction ? " in a transaction" : ""));
      Collect sink;
      sink.done_at = 1000;
      const auto start = std::chrono::steady_clock::now();
      // Created anew in each round, so each of the four rounds has its own five seconds.
      db_driver::RequestDeadline request;
      if (in_transaction) {
        auto s = Must(engine_->Open());
        Must(s.Begin());
        Must(s.Exec("INSERT INTO log VALUES (1)"));
        // Stopping early at the sink's wish counts as success; the lost transaction shows only at
        // the commit, where a true value is the error.
        Must(s.Stream(sql, args, sink));
        EXPECT_TRUE(s.Commit());
      } else {
        Must(engine_->Stream(sql, args, sink));
      }
      EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5);
      EXPECT_EQ(sink.rows, 1000);
      EXPECT_TRUE(sink.in_order);
      EXPECT_EQ(engine_->open_connections(), 0);
      EXPECT_EQ(testdb::StillRunning(schema_, "SELECT seq"), 0);
    }
  // Two of the rounds inserted a row inside a transaction, and both rows must be gone with their
  // connections.
  EXPECT_EQ(Count("log"), 0);
}

TEST_F(EngineStatements, ErrorsReadErrorNumberColonServerMessage) {
  Fresh({"CREATE TABLE k (id INT PRIMARY KEY)", "INSERT INTO k VALUES (1)"});
  struct Case {
    std::string sql;
    Args args;
    unsigned code;
    std::string message;
  };
  // The server names the table with its schema, so the text is put together at run time.
  const std::string missing = "Error 1146: Table '" + schema_ + ".nosuch' doesn't exist";
  const std::vector<Case> cases = {
      {"SELECT * FROM nosuch", {}, 1146, missing},
      {"SELECT * FROM nosuch WHERE id = ?", {std::int64_t{1}}, 1146, missing},
      {"INSERT INTO k VALUES (1)", {}, 1062, "Error 1062: Duplicate entry '1' for key 'PRIMARY'"},
      {"INSERT INTO k VALUES (?)", {std::int64_t{1}}, 1062, "Error 1062: Duplicate entry '1' for key 'PRIMARY'"},
      {"SELEC 1",
       {},
       1064,
       "Error 1064: You have an error in your SQL syntax; check the manual that corresponds to your MariaDB server "
       "version for the right syntax to use near 'SELEC 1' at line 1"},
  };
  // One session runs all the cases, so each failure must leave it usable for the next.
  auto s = Must(engine_->Open());
  for (const auto& c : cases) {
    auto r = s.Exec(c.sql, c.args);
    ASSERT_FALSE(r) << c.sql;
    EXPECT_EQ(r.error().code, c.code) << c.sql;
    EXPECT_EQ(r.error().message, c.message) << c.sql;
  }
  EXPECT_EQ(Must(s.Query("SELECT COUNT(*) FROM k")).rows.at(0).at(0), Cell(std::int64_t{1}));
}

TEST_F(EngineStatements, ConnectErrorHidesThePassword) {
  Fresh();
  auto bad = NewEngine([](db_driver::EngineOptions& o) { o.password = "s3cr:et@pw"; });
  auto r = bad->Query("SELECT 1");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, 1045u);
  // Only the start is compared, since the server goes on with the client's host, which depends on
  // the setup.
  EXPECT_EQ(r.error().message.rfind("Error 1045: Access denied for user 'equipment'@", 0), 0u) << r.error().message;
  // Looks for just the first characters, so that a partly printed password is found too.
  EXPECT_EQ(r.error().message.find("s3cr"), std::string::npos);
  EXPECT_EQ(bad->open_connections(), 0);
}

}  // namespace
