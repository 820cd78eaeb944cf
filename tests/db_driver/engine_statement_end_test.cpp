// A request's statements end on the server at its deadline, and one that may have committed by
// itself is answered by what it did.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <system_error>
#include <thread>

#include "db_driver/deadline.hpp"
#include "db_driver/engine_fixture.hpp"
#include "support/fault_proxy.hpp"
#include "support/row_lock.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class StatementEnd : public EngineTest {
 protected:
  static constexpr double kDeadline = 1;
  static constexpr double kSlack = 0.7;  // seconds past the deadline an answer may take

  void SetUp() override {
    Fresh({"CREATE TABLE t (id INT PRIMARY KEY, v INT) ENGINE=InnoDB", "INSERT INTO t VALUES (1, 0)"},
          [](db_driver::EngineOptions& o) {
            o.request_timeout = std::chrono::seconds(1);
            o.read_timeout = std::chrono::seconds(20);  // the deadline, not the read time-out, ends the waits
          });
  }

  std::int64_t Value() {
    return std::get<std::int64_t>(Must(engine_->Query("SELECT v FROM t WHERE id = 1")).rows.at(0).at(0));
  }

  static void ExpectDeadline(const e::Status& failure, Clock::time_point start) {
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message,
              "Error 2013: the request's time for its database work ran out while waiting for the server");
    EXPECT_GE(SecondsSince(start), kDeadline - 0.1);
    EXPECT_LT(SecondsSince(start), kDeadline + kSlack);
  }

  static e::Status Failure(const e::Result<db_driver::ExecResult>& r) { return r ? e::Status{} : e::Status{r.error()}; }
  static e::Status Failure(const e::Result<db_driver::ResultSet>& r) { return r ? e::Status{} : e::Status{r.error()}; }
};

// A write waiting for a row lock when the deadline comes: on its own (auto-commit) and in a
// transaction. Neither is applied when the lock goes, and neither still runs.
TEST_F(StatementEnd, AWriteWaitingForALockEndsAtTheDeadlineAndIsNotAppliedLater) {
  struct Case {
    const char* what;
    std::function<e::Status(db_driver::Engine&)> write;
  };
  const std::vector<Case> cases = {
      {"one-shot",
       [](db_driver::Engine& e) { return Failure(e.Exec("UPDATE t SET v = v + 1 WHERE id = ?", {std::int64_t{1}})); }},
      {"one-shot text", [](db_driver::Engine& e) { return Failure(e.Exec("UPDATE t SET v = v + 1 WHERE id = 1")); }},
      {"in a transaction",
       [](db_driver::Engine& e) {
         auto s = Must(e.Open());
         Must(s.Begin());
         if (auto failed = Failure(s.Exec("UPDATE t SET v = v + 1 WHERE id = ?", {std::int64_t{1}}))) return failed;
         return s.Commit();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testdb::RowLock lock(schema_, "SELECT v FROM t WHERE id = 1 FOR UPDATE");
    {
      db_driver::RequestDeadline request;
      const auto start = Clock::now();
      ExpectDeadline(c.write(*engine_), start);
    }
    EXPECT_EQ(testdb::StillRunning(schema_, "UPDATE t"), 0);
    lock.Release();
    EXPECT_EQ(Value(), 0);
  }
  EXPECT_EQ(engine_->open_connections(), 1);  // the connections of the ended statements are closed
}

TEST_F(StatementEnd, ALongReadEndsOnTheServerAtTheDeadline) {
  for (bool in_transaction : {false, true}) {
    SCOPED_TRACE(in_transaction ? "in a transaction" : "one-shot");
    {
      db_driver::RequestDeadline request;
      const auto start = Clock::now();
      auto s = Must(engine_->Open());
      if (in_transaction) Must(s.Begin());
      ExpectDeadline(Failure(s.Query("SELECT SLEEP(10) FROM t")), start);
    }
    EXPECT_EQ(testdb::StillRunning(schema_, "SELECT SLEEP"), 0);
  }
}

// The server is slow to take the kill of a read given up at its deadline: the killer's connect
// stalls in a silent relay until the read was answered, and at least 0.45 s after the deadline.
// The read is answered at its deadline all the same; its connection keeps its place in the pool
// (max_open 1) until the kill landed, and a request waiting for that place gets it then.
class StatementEndKillLate : public StatementEnd {
 protected:
  static constexpr auto kStall = std::chrono::milliseconds(1450);  // from the read's start
  // Only a read that waits for its kill keeps the relay silent this long.
  static constexpr auto kStallCap = std::chrono::seconds(10);

  void SetUp() override {
    StatementEnd::SetUp();
    proxy_ = std::make_unique<testsupport::FaultProxy>("127.0.0.1", static_cast<std::uint16_t>(testdb::Options().port));
    engine_ = NewEngine([&](db_driver::EngineOptions& o) {
      o.unix_socket.clear();
      o.host = "127.0.0.1";
      o.port = proxy_->port();
      o.request_timeout = std::chrono::seconds(1);
      o.max_open = 1;
    });
  }
  void TearDown() override {
    if (relay_.joinable()) relay_.join();
    engine_.reset();
    proxy_.reset();
  }
  // Silent from half the deadline (the read is then sent) until the read was answered (or
  // kStallCap) and kStall passed.
  void StallKillsFrom(Clock::time_point start) {
    relay_ = std::thread([this, start, answered = answered_.get_future()] {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(500));
      proxy_->Set(testsupport::Fault::kSilent);
      answered.wait_until(start + kStallCap);
      std::this_thread::sleep_until(start + kStall);
      relay_passes_ = true;  // before the first byte of the kill can pass
      proxy_->Set(testsupport::Fault::kNone);
    });
  }
  // The read was answered: the relay may pass the kill.
  void Answered() { answered_.set_value(); }

  std::unique_ptr<testsupport::FaultProxy> proxy_;
  std::promise<void> answered_;
  std::atomic<bool> relay_passes_{false};
  std::thread relay_;
};

TEST_F(StatementEndKillLate, AReadIsAnsweredAtItsDeadlineWhileItsKillTakesLonger) {
  const auto start = Clock::now();
  {
    db_driver::RequestDeadline request(start);
    auto s = Must(engine_->Open());
    Must(s.Begin());
    StallKillsFrom(start);
    const auto failure = Failure(s.Query("SELECT SLEEP(10) FROM t"));
    const bool kill_could_land = relay_passes_;
    Answered();
    ExpectDeadline(failure, start);
    EXPECT_FALSE(kill_could_land) << "the read waited for its kill";
  }
  EXPECT_EQ(engine_->open_connections(), 1) << "the connection still running the read kept its place";
  {
    db_driver::RequestDeadline request;
    auto next = engine_->Query("SELECT 2");
    ASSERT_TRUE(next) << next.error().message;
  }
  EXPECT_TRUE(relay_passes_) << "the place was taken before the kill";
  EXPECT_EQ(testdb::StillRunning(schema_, "SELECT SLEEP"), 0);
}

// While it lives no thread can start: the default stack asked of the system is larger than any
// address space, so std::thread throws std::system_error as when the system has no threads left.
class NoThreadStarts {
 public:
  NoThreadStarts() {
    EXPECT_EQ(pthread_getattr_default_np(&saved_), 0);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, std::size_t{1} << 62);
    EXPECT_EQ(pthread_setattr_default_np(&huge), 0);
    pthread_attr_destroy(&huge);
  }
  ~NoThreadStarts() {
    pthread_setattr_default_np(&saved_);
    pthread_attr_destroy(&saved_);
  }
  NoThreadStarts(const NoThreadStarts&) = delete;
  NoThreadStarts& operator=(const NoThreadStarts&) = delete;

 private:
  pthread_attr_t saved_;
};

// The queue closes a connection once its kill landed, maybe on its own thread: waited for, 5 s at
// most (a kill and a close on a loaded machine).
bool AllClosed(const db_driver::Engine& engine) {
  const auto until = Clock::now() + std::chrono::seconds(5);
  while (engine.open_connections() > 0 && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return engine.open_connections() == 0;
}

// A read left running at its deadline goes to the kill queue as its session ends. When the queue's
// thread cannot start, the process goes on and the read is ended on the server all the same; once
// threads start again the queue has its thread.
TEST_F(StatementEnd, AReadLeftRunningIsEndedWhenTheKillThreadCannotStart) {
  for (bool threads_start : {false, true}) {
    SCOPED_TRACE(threads_start ? "threads start" : "no thread starts");
    ::testing::internal::CaptureStderr();
    {
      std::optional<NoThreadStarts> none;
      if (!threads_start) {
        none.emplace();
        ASSERT_THROW(std::thread([] {}).join(), std::system_error) << "threads still start";
      }
      db_driver::RequestDeadline request;
      const auto start = Clock::now();
      auto s = Must(engine_->Open());
      Must(s.Begin());
      ExpectDeadline(Failure(s.Query("SELECT SLEEP(10) FROM t")), start);
    }  // the session hands its connection to the queue
    const auto said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("statement kill thread") != std::string::npos, !threads_start) << said;
    EXPECT_EQ(testdb::StillRunning(schema_, "SELECT SLEEP"), 0);
    EXPECT_TRUE(AllClosed(*engine_)) << "the connection of the ended read is still open";
  }
}

TEST_F(StatementEnd, WorkOutsideARequestIsNotEnded) {
  testdb::RowLock lock(schema_, "SELECT v FROM t WHERE id = 1 FOR UPDATE");
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    lock.Release();
  });
  auto r = engine_->Exec("UPDATE t SET v = v + 1 WHERE id = 1");  // a timer job: past the request time-out
  release.join();
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(Value(), 1);
}

// The server did the statement, but its answer is on the way when the deadline comes: a relay
// passes it one byte per 150 ms (an OK packet of 11 bytes takes 1.5 s). The statement committed, so
// the request learns it did.
class StatementEndAnswerLate : public StatementEnd {
 protected:
  void SetUp() override {
    StatementEnd::SetUp();
    proxy_ = std::make_unique<testsupport::FaultProxy>("127.0.0.1", static_cast<std::uint16_t>(testdb::Options().port),
                                                       std::chrono::milliseconds(150));
    engine_ = NewEngine([&](db_driver::EngineOptions& o) {
      o.unix_socket.clear();
      o.host = "127.0.0.1";
      o.port = proxy_->port();
      o.request_timeout = std::chrono::seconds(1);
    });
  }
  void TearDown() override {
    engine_.reset();
    proxy_.reset();
  }
  std::int64_t Rows() {
    return std::get<std::int64_t>(Must(engine_->Query("SELECT COUNT(*) FROM t")).rows.at(0).at(0));
  }

  std::unique_ptr<testsupport::FaultProxy> proxy_;
};

TEST_F(StatementEndAnswerLate, AWriteThatCommittedAtTheDeadlineIsAnsweredAsDone) {
  using Write = std::function<e::Status(db_driver::Engine&, testsupport::FaultProxy&)>;
  const std::vector<std::pair<const char*, Write>> cases = {
      {"one-shot",
       [](db_driver::Engine& e, testsupport::FaultProxy& proxy) {
         // A pooled connection with the statement prepared, so that only the answer is slow.
         Must(e.Exec("INSERT IGNORE INTO t VALUES (?, 0)", {std::int64_t{1}}));  // row 1 is there: no change
         proxy.Set(testsupport::Fault::kSlow);
         return Failure(e.Exec("INSERT IGNORE INTO t VALUES (?, 0)", {std::int64_t{3}}));
       }},
      {"commit",
       [](db_driver::Engine& e, testsupport::FaultProxy& proxy) {
         auto s = Must(e.Open());
         Must(s.Begin());
         Must(s.Exec("INSERT INTO t VALUES (?, 0)", {std::int64_t{4}}));
         proxy.Set(testsupport::Fault::kSlow);
         return s.Commit();
       }},
  };
  for (const auto& [what, write] : cases) {
    SCOPED_TRACE(what);
    const auto before = Rows();
    const auto start = Clock::now();
    e::Status failure;
    {
      db_driver::RequestDeadline request;
      failure = write(*engine_, *proxy_);
    }
    proxy_->Set(testsupport::Fault::kNone);
    EXPECT_FALSE(failure) << failure->message;
    EXPECT_GT(SecondsSince(start), kDeadline) << "the answer came after the deadline";
    EXPECT_EQ(Rows(), before + 1);
  }
}

}  // namespace
