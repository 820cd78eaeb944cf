// Pool limits and dead connections.
#include <chrono>
#include <set>
#include <thread>

#include "db_driver/engine_fixture.hpp"
#include "support/held_port.hpp"

namespace {

using db_driver::Args;
using db_driver::Cell;

// Drives the pool through its limits and through connections killed on the server, and compares
// the engine's own counters and connection ids with the server's process list. Kill and
// ServerConnections look from a second engine, so that their queries do not disturb the pool under
// test. What the server or another thread does takes a moment to show, so it is polled for a
// bounded time.
class EnginePool : public EngineTest {
 protected:
  // Kills the server's connection, waits until it is gone from the process list, then lets the
  // connection lie unused long enough to be probed before its next use.
  void Kill(std::uint64_t id) {
    testdb::Run("", {"KILL " + std::to_string(id)});
    auto admin = NewEngine();
    // 500 rounds of 10 ms give the server about 5 s to drop the connection.
    for (int i = 0; i < 500; ++i) {
      auto rs = Must(admin->Query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = ?", {id}));
      if (rs.rows.at(0).at(0) == Cell(std::int64_t{0})) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Ends this helper but not the calling test, which goes on with the failure recorded.
    FAIL() << "connection " << id << " outlived KILL";
  }

  // The server's connections to the schema, less the asking one.
  std::int64_t ServerConnections(db_driver::Engine& asking) {
    auto rs = Must(asking.Query(
        "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = ? AND ID <> CONNECTION_ID()", {schema_}));
    return std::get<std::int64_t>(rs.rows.at(0).at(0));
  }

  // Polls for at least 5 s and leaves it to the caller to report a false result.
  static bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 5000; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
};

TEST_F(EnginePool, CreatingTheEngineDoesNotConnect) {
  Fresh();
  const testsupport::HeldPort refusing(testsupport::HeldPort::Use::kRefusing);
  auto unreachable = NewEngine([&refusing](db_driver::EngineOptions& o) { o.port = refusing.port(); });
  ASSERT_NE(unreachable, nullptr);
  EXPECT_EQ(unreachable->open_connections(), 0);
  auto r = unreachable->Query("SELECT 1");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message.rfind("Error 2002: ", 0), 0u) << r.error().message;
  // The failed connect must give its place back, or repeated failures would use up the pool.
  EXPECT_EQ(unreachable->open_connections(), 0);
}

TEST_F(EnginePool, CallersBeyondMaxOpenWaitForAConnection) {
  Fresh({}, [](db_driver::EngineOptions& o) { o.max_open = 2, o.max_idle = 2; });
  // Held by pointer so that it can be released in mid-test while the second session stays open.
  auto first = std::make_unique<db_driver::Session>(Must(engine_->Open()));
  auto second = Must(engine_->Open());
  const auto first_id = first->connection_id();
  std::uint64_t waiter_id = 0;
  // The temporary session lasts until its id is read and then returns its connection. The id may
  // be read only after the join.
  std::thread waiter([&] { waiter_id = Must(engine_->Open()).connection_id(); });
  // Kept in a variable and checked without ending the test: leaving before the join would destroy
  // a running thread and terminate the process.
  const bool waited = WaitFor([&] { return engine_->waiting_callers() == 1; });
  EXPECT_TRUE(waited);
  EXPECT_EQ(engine_->open_connections(), 2);
  first.reset();  // hands its connection to the waiting caller
  waiter.join();
  EXPECT_EQ(waiter_id, first_id);
  EXPECT_EQ(engine_->open_connections(), 2);
  EXPECT_EQ(engine_->waiting_callers(), 0);
}

TEST_F(EnginePool, AtMostMaxIdleConnectionsAreKept) {
  // Five sessions stay below max_open, so the drop to 2 comes from max_idle alone.
  Fresh({}, [](db_driver::EngineOptions& o) { o.max_open = 10, o.max_idle = 2; });
  std::set<std::uint64_t> kept;
  {
    std::vector<db_driver::Session> sessions;
    for (int i = 0; i < 5; ++i) sessions.push_back(Must(engine_->Open()));
    EXPECT_EQ(engine_->open_connections(), 5);
    kept = {sessions[0].connection_id(), sessions[1].connection_id()};
  }  // released in order: the first two are kept
  EXPECT_EQ(engine_->open_connections(), 2);
  EXPECT_EQ(engine_->idle_connections(), 2);
  auto asking = NewEngine();
  // The server may list a closed connection a little longer, so its count is polled.
  EXPECT_TRUE(WaitFor([&] { return ServerConnections(*asking) == 2; }));
  auto a = Must(engine_->Open());
  // Taken while the first is still held, so the two ids must differ and can be compared with the
  // kept pair.
  auto b = Must(engine_->Open());
  EXPECT_EQ((std::set<std::uint64_t>{a.connection_id(), b.connection_id()}), kept);
}

TEST_F(EnginePool, IdleConnectionsBeyondMaxIdleCloseAfterTheirGrace) {
  Fresh({}, [](db_driver::EngineOptions& o) {
    o.max_open = 10, o.max_idle = 2;
    o.idle_grace = std::chrono::milliseconds(500);
  });
  {
    std::vector<db_driver::Session> sessions;
    for (int i = 0; i < 5; ++i) sessions.push_back(Must(engine_->Open()));
  }
  EXPECT_EQ(engine_->idle_connections(), 5);  // a burst keeps its connections for a moment
  auto again = Must(engine_->Open());         // and the next request reuses one
  EXPECT_EQ(engine_->open_connections(), 5);
  // One of the five is in use and four are idle. After the grace two idle ones remain, which with
  // the held one makes 3 open.
  EXPECT_TRUE(WaitFor([&] { return engine_->idle_connections() == 2; }));
  EXPECT_EQ(engine_->open_connections(), 3);
}

// Runs its tests once per protocol, since the client sends prepared and text statements through
// different calls and a dead connection must be noticed in both.
class EngineDeadConnection : public EnginePool, public ::testing::WithParamInterface<bool> {
 protected:
  // The same statement over the prepared (with an argument) or the text protocol.
  std::pair<std::string, Args> Statement() const {
    // Adding 0 leaves the id as it is but gives the statement an argument, which makes it a
    // prepared one.
    if (GetParam()) return {"SELECT CONNECTION_ID() + ?", {std::int64_t{0}}};
    return {"SELECT CONNECTION_ID()", {}};
  }
  std::uint64_t IdOf(const db_driver::ResultSet& rs) {
    return std::uint64_t(std::get<std::int64_t>(rs.rows.at(0).at(0)));
  }
};

TEST_P(EngineDeadConnection, PooledConnectionKilledIsReplaced) {
  Fresh({}, [](db_driver::EngineOptions& o) { o.max_idle = 1; });
  const auto [sql, args] = Statement();
  const auto killed = IdOf(Must(engine_->Query(sql, args)));
  Kill(killed);
  const auto fresh = IdOf(Must(engine_->Query(sql, args)));
  EXPECT_NE(fresh, killed);
  // The dead connection no longer counts as open once its replacement is there.
  EXPECT_EQ(engine_->open_connections(), 1);
  // The same on a session held outside a transaction.
  auto s = Must(engine_->Open());
  Kill(s.connection_id());
  const auto ran_on = IdOf(Must(s.Query(sql, args)));
  // The session changed its connection in place, so the id it reports is that of the new one.
  EXPECT_EQ(ran_on, s.connection_id());
  EXPECT_NE(s.connection_id(), fresh);
}

// Nothing of the transaction went to the server yet: its first statement runs on a fresh
// connection, and the rest of the transaction with it.
TEST_P(EngineDeadConnection, KilledBeforeTheFirstStatementOfATransactionIsReplaced) {
  Fresh({"CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB"}, [](db_driver::EngineOptions& o) { o.max_idle = 1; });
  const auto [sql, args] = Statement();
  auto s = Must(engine_->Open());
  const auto killed = s.connection_id();
  Must(s.Begin());
  Kill(killed);
  EXPECT_NE(IdOf(Must(s.Query(sql, args))), killed);
  Must(s.Exec("INSERT INTO t VALUES (1)"));
  auto other = NewEngine();
  const auto rows = [&] { return Must(other->Query("SELECT COUNT(*) FROM t")).rows.at(0).at(0); };
  // The row is invisible from outside until the commit, which shows that the transaction was
  // opened on the new connection too. Under auto-commit the count would already be 1.
  EXPECT_EQ(rows(), Cell(std::int64_t{0}));
  Must(s.Commit());
  EXPECT_EQ(rows(), Cell(std::int64_t{1}));
}

TEST_P(EngineDeadConnection, KilledInsideATransactionIsNotRetried) {
  Fresh({"CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB"}, [](db_driver::EngineOptions& o) { o.max_idle = 1; });
  const auto [sql, args] = Statement();
  {
    auto s = Must(engine_->Open());
    Must(s.Begin());
    // This puts work of the transaction on the server. A retry on another connection would go on
    // without the row and lose it unnoticed.
    Must(s.Exec("INSERT INTO t VALUES (1)"));
    const auto killed = s.connection_id();
    Kill(killed);
    auto r = s.Query(sql, args);
    ASSERT_FALSE(r) << "ran on connection " << IdOf(*r);
    // Which code comes depends on how the loss is noticed: server gone, connection lost during the
    // query, or connection killed.
    EXPECT_TRUE(r.error().code == 2006 || r.error().code == 2013 || r.error().code == 1927) << r.error().message;
    EXPECT_EQ(r.error().message.rfind("Error " + std::to_string(r.error().code) + ": ", 0), 0u);
    EXPECT_EQ(s.connection_id(), killed);
    // A set Status is an error: the commit must fail, as the insert is gone.
    EXPECT_TRUE(s.Commit().has_value());
  }
  EXPECT_EQ(engine_->open_connections(), 0);  // dropped, not pooled
  // The server rolled back the insert when its connection died.
  EXPECT_EQ(Must(engine_->Query("SELECT COUNT(*) FROM t")).rows.at(0).at(0), Cell(std::int64_t{0}));
}

INSTANTIATE_TEST_SUITE_P(Protocols, EngineDeadConnection, ::testing::Bool(),
                         [](const auto& test_info) { return test_info.param ? "prepared" : "text"; });

}  // namespace
