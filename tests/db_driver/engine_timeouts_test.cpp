// Time-outs of the engine's connections against a server that stops answering.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "db_driver/deadline.hpp"
#include "db_driver/engine_fixture.hpp"
#include "support/fault_proxy.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// An engine whose connections go through a fault relay, each time-out `limit`; `more` adjusts
// the options further.
class EngineBehindRelay : public EngineTest {
 protected:
  void OpenBehindRelay(std::chrono::seconds limit, const std::function<void(db_driver::EngineOptions&)>& more = {}) {
    Fresh();
    auto direct = testdb::Options(schema_);
    proxy_ = std::make_unique<testsupport::FaultProxy>("127.0.0.1", static_cast<std::uint16_t>(direct.port));
    engine_ = NewEngine([&](db_driver::EngineOptions& o) {
      o.unix_socket.clear();
      o.host = "127.0.0.1";
      o.port = proxy_->port();
      o.connect_timeout = limit;
      o.read_timeout = limit;
      o.write_timeout = limit;
      if (more) more(o);
    });
  }
  void TearDown() override {
    engine_.reset();
    proxy_.reset();
  }
  std::unique_ptr<testsupport::FaultProxy> proxy_;
};

class EngineTimeouts : public EngineBehindRelay {
 protected:
  void SetUp() override { OpenBehindRelay(std::chrono::seconds(1)); }
};

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

TEST_F(EngineTimeouts, AStalledServerFailsTheStatementAndItsConnectionIsDropped) {
  ASSERT_TRUE(engine_->Query("SELECT 1").ok());
  EXPECT_EQ(engine_->idle_connections(), 1);
  proxy_->Set(testsupport::Fault::kSilent);
  auto start = Clock::now();
  auto stalled = engine_->Query("SELECT 2");
  double took = SecondsSince(start);
  ASSERT_FALSE(stalled.ok());
  EXPECT_LT(took, 10) << stalled.error().message;  // the read time-out, not the stall
  EXPECT_EQ(engine_->open_connections(), 0);       // not handed back to the pool
  proxy_->Set(testsupport::Fault::kNone);
  EXPECT_TRUE(engine_->Query("SELECT 3").ok());
}

TEST_F(EngineTimeouts, ConnectingToAStalledServerGivesUp) {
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
  EXPECT_TRUE(session.Commit());
  EXPECT_LT(SecondsSince(start), 10);
}

// One request's database work against a server that stalls: every wait of the request, the
// connect included, ends by the request's deadline.
class EngineDeadline : public EngineBehindRelay {
 protected:
  static constexpr auto kDeadline = std::chrono::seconds(2);
  static constexpr double kSlack = 0.7;  // seconds past the deadline a failure may take

  void SetUp() override {
    OpenBehindRelay(kDeadline, [](db_driver::EngineOptions& o) {
      o.request_timeout = kDeadline;
      o.max_open = 2;
    });
  }
  void TearDown() override {
    if (unblocker_.joinable()) unblocker_.join();
    EngineBehindRelay::TearDown();
  }
  // Lets bytes pass again after the pause.
  void UnblockAfter(std::chrono::milliseconds pause) {
    unblocker_ = std::thread([this, pause] {
      std::this_thread::sleep_for(pause);
      proxy_->Set(testsupport::Fault::kNone);
    });
  }
  static double Deadline() { return std::chrono::duration<double>(kDeadline).count(); }

  std::thread unblocker_;
};

TEST_F(EngineDeadline, AStalledConnectAndThenAStalledStatementEndByTheDeadline) {
  proxy_->Set(testsupport::Fault::kSilent);
  UnblockAfter(std::chrono::milliseconds(1500));  // the connect goes on after 1.5 s of its 2
  db_driver::RequestDeadline request;
  auto start = Clock::now();
  auto stalled = engine_->Query("SELECT SLEEP(5)");  // the answer outlasts the 2 s read time-out
  double took = SecondsSince(start);
  ASSERT_FALSE(stalled.ok());
  EXPECT_NE(stalled.error().message.find("ran out"), std::string::npos) << stalled.error().message;
  EXPECT_GE(took, Deadline() - 0.1);
  EXPECT_LT(took, Deadline() + kSlack) << "not the connect wait plus the read time-out";
  EXPECT_EQ(engine_->open_connections(), 0);  // the connection whose wait ran out is closed
}

TEST_F(EngineDeadline, AConnectThatStallsLongerIsGivenUpAtTheDeadline) {
  auto engine = NewEngine([this](db_driver::EngineOptions& o) {
    o.unix_socket.clear();
    o.host = "127.0.0.1";
    o.port = proxy_->port();
    o.connect_timeout = std::chrono::seconds(4);  // longer than the deadline
    o.request_timeout = kDeadline;
  });
  proxy_->Set(testsupport::Fault::kSilent);
  db_driver::RequestDeadline request;
  auto start = Clock::now();
  auto first = engine->Query("SELECT 1");
  auto second = engine->Query("SELECT 2");  // nothing left: fails at once
  double took = SecondsSince(start);
  ASSERT_FALSE(first.ok());
  ASSERT_FALSE(second.ok());
  EXPECT_NE(first.error().message.find("while connecting"), std::string::npos) << first.error().message;
  EXPECT_NE(second.error().message.find("before connecting"), std::string::npos) << second.error().message;
  EXPECT_GE(took, Deadline() - 0.1);
  EXPECT_LT(took, Deadline() + kSlack);
  EXPECT_EQ(engine->open_connections(), 0);
}

TEST_F(EngineDeadline, TheStatementsOfOneRequestShareTheDeadline) {
  db_driver::RequestDeadline request;
  auto start = Clock::now();
  auto session = Must(engine_->Open());
  ASSERT_TRUE(session.Query("SELECT SLEEP(1.2)").ok());  // each alone within the read time-out
  auto second = session.Query("SELECT SLEEP(1.5)");      // but not both within the deadline
  auto third = engine_->Query("SELECT 3");               // a session of its own, the same deadline
  double took = SecondsSince(start);
  ASSERT_FALSE(second.ok());
  EXPECT_NE(second.error().message.find("while waiting for the server"), std::string::npos) << second.error().message;
  ASSERT_FALSE(third.ok());
  EXPECT_NE(third.error().message.find("ran out"), std::string::npos) << third.error().message;
  EXPECT_GE(took, Deadline() - 0.1);
  EXPECT_LT(took, Deadline() + kSlack);
}

TEST_F(EngineDeadline, AStatementAfterTheDeadlineIsNotSent) {
  {
    db_driver::RequestDeadline request;
    auto session = Must(engine_->Open());
    std::this_thread::sleep_for(kDeadline);
    auto late = session.Exec("CREATE TABLE late (a INT)");
    ASSERT_FALSE(late.ok());
    EXPECT_NE(late.error().message.find("before the statement was sent"), std::string::npos) << late.error().message;
  }
  auto tables = Must(engine_->Query("SHOW TABLES LIKE 'late'"));
  EXPECT_TRUE(tables.rows.empty());
}

TEST_F(EngineDeadline, TheWaitForAFreeConnectionEndsByTheDeadline) {
  auto first = Must(engine_->Open());  // the pool's two connections, held outside any request
  auto second = Must(engine_->Open());
  db_driver::RequestDeadline request;
  auto start = Clock::now();
  auto third = engine_->Open();
  double took = SecondsSince(start);
  ASSERT_FALSE(third.ok());
  EXPECT_NE(third.error().message.find("free connection"), std::string::npos) << third.error().message;
  EXPECT_GE(took, Deadline() - 0.1);
  EXPECT_LT(took, Deadline() + kSlack);
  EXPECT_EQ(engine_->waiting_callers(), 0);
}

TEST_F(EngineDeadline, ARequestAfterTheDatabaseReturnsWorks) {
  ASSERT_TRUE(engine_->Query("SELECT 1").ok());  // an idle connection that then stalls
  proxy_->Set(testsupport::Fault::kSilent);
  {
    db_driver::RequestDeadline request;
    EXPECT_FALSE(engine_->Query("SELECT 2").ok());
  }
  proxy_->Set(testsupport::Fault::kNone);
  db_driver::RequestDeadline request;
  auto start = Clock::now();
  auto back = engine_->Query("SELECT 3");
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_LT(SecondsSince(start), Deadline());
  EXPECT_EQ(engine_->open_connections(), 1);
}

TEST_F(EngineDeadline, WorkOutsideARequestKeepsTheEngineTimeouts) {
  auto engine = NewEngine([](db_driver::EngineOptions& o) {
    o.read_timeout = std::chrono::seconds(3);
    o.request_timeout = std::chrono::seconds(1);
  });
  EXPECT_TRUE(engine->Query("SELECT SLEEP(1.3)").ok());  // a timer job: the read time-out alone
  db_driver::RequestDeadline request;
  EXPECT_FALSE(engine->Query("SELECT SLEEP(1.3)").ok());
}

}  // namespace
