// Time-outs of the engine's connections against a server that stops answering.
#include <gtest/gtest.h>

#include <chrono>

#include "models/engine_fixture.hpp"
#include "support/fault_proxy.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Puts a proxy between the engine and the test database, so that a test can make the server fall
// silent on connections that are already open.
class EngineTimeouts : public EngineTest {
 protected:
  void SetUp() override {
    Fresh();
    auto direct = testdb::Options(schema_);
    proxy_ = std::make_unique<testsupport::FaultProxy>("127.0.0.1", static_cast<std::uint16_t>(direct.port));
    engine_ = NewEngine([this](models::EngineOptions& o) {
      // The socket path is cleared and the proxy's port set, so that the traffic runs over TCP
      // through the proxy.
      o.unix_socket.clear();
      o.host = "127.0.0.1";
      o.port = proxy_->port();
      o.connect_timeout = std::chrono::seconds(1);
      o.read_timeout = std::chrono::seconds(1);
      o.write_timeout = std::chrono::seconds(1);
    });
  }
  // The engine goes first, so its connections are closed while the proxy still exists.
  void TearDown() override {
    engine_.reset();
    proxy_.reset();
  }
  std::unique_ptr<testsupport::FaultProxy> proxy_;
};

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

TEST_F(EngineTimeouts, AStalledServerFailsTheStatementAndItsConnectionIsDropped) {
  // Leaves one idle connection in the pool, so the next statement meets the stall on a connection
  // that was working.
  ASSERT_TRUE(engine_->Query("SELECT 1").ok());
  EXPECT_EQ(engine_->idle_connections(), 1);
  proxy_->Set(testsupport::Fault::kSilent);
  auto start = Clock::now();
  auto stalled = engine_->Query("SELECT 2");
  double took = SecondsSince(start);
  ASSERT_FALSE(stalled.ok());
  // The limit of 10 s is generous beside the 1 s time-outs, to allow for slow machines.
  EXPECT_LT(took, 10) << stalled.error().message;  // the read time-out, not the stall
  EXPECT_EQ(engine_->open_connections(), 0);       // not handed back to the pool
  proxy_->Set(testsupport::Fault::kNone);
  // The pool was left empty, so this needs a new connection and shows the engine recovers by
  // itself.
  EXPECT_TRUE(engine_->Query("SELECT 3").ok());
}

TEST_F(EngineTimeouts, ConnectingToAStalledServerGivesUp) {
  // Silent before the first connection exists, so it is opening that must time out.
  proxy_->Set(testsupport::Fault::kSilent);
  auto start = Clock::now();
  auto session = engine_->Open();
  double took = SecondsSince(start);
  EXPECT_FALSE(session.ok());
  EXPECT_LT(took, 10);
  EXPECT_EQ(engine_->open_connections(), 0);
}

TEST_F(EngineTimeouts, ACommitThatTimesOutIsAnError) {
  auto session = Must(engine_->Open());
  Must(session.Begin());
  ASSERT_TRUE(session.Query("SELECT 1").ok());
  proxy_->Set(testsupport::Fault::kSilent);
  auto start = Clock::now();
  // Commit returns an error that tests true when set; a commit without an answer must not pass for
  // success.
  EXPECT_TRUE(session.Commit());
  EXPECT_LT(SecondsSince(start), 10);
}

}  // namespace
