#include "erp/keeper.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using erp::EASLoginInfo;
using erp::Login;
using erp::Runsessionid;

// A log-in double: hands out SESSION-1, SESSION-2, … (or fails, or throws) and may take time
// on the fake clock.
class KeeperTest : public ::testing::Test {
 protected:
  Runsessionid::LoginCall Call() {
    return [this](const EASLoginInfo& record) -> Login {
      EXPECT_EQ(record.UserName, "erp-user");
      int n = ++logins_;
      clock_.Advance(login_takes_);
      if (throws_) throw std::runtime_error("peer vanished");
      if (fails_) return {"", "wrong password"};
      return {"SESSION-" + std::to_string(n), std::nullopt};
    };
  }
  EASLoginInfo record_{"erp-user", "pw", "eas", "LRVN", "L2", "1", "http://127.0.0.1:1"};
  clocks::FakeClock clock_{clocks::Clock::TimePoint{} + 1000h};
  std::atomic<int> logins_{0};
  std::chrono::seconds login_takes_{0};
  bool fails_ = false;
  bool throws_ = false;
};

TEST_F(KeeperTest, ReusesTheSessionForThreeHundredSecondsAfterTheLogInEnded) {
  login_takes_ = 20s;  // the 300 s count from the end of the log-in
  Runsessionid keeper(record_, clock_, Call());
  EXPECT_EQ(keeper.RequestSession(), "SESSION-1");
  login_takes_ = 0s;
  clock_.Advance(299s);
  EXPECT_EQ(keeper.RequestSession(), "SESSION-1");
  clock_.Advance(1s);  // exactly 300 s
  EXPECT_EQ(keeper.RequestSession(), "SESSION-1");
  EXPECT_EQ(logins_, 1);
  clock_.Advance(1ms);
  EXPECT_EQ(keeper.RequestSession(), "SESSION-2");
  EXPECT_EQ(keeper.RequestSession(), "SESSION-2");
  EXPECT_EQ(logins_, 2);
}

TEST_F(KeeperTest, FailedLogInKeepsNothingAndTheNextRequestLogsInAgain) {
  Runsessionid keeper(record_, clock_, Call());
  ASSERT_EQ(keeper.RequestSession(), "SESSION-1");
  clock_.Advance(301s);
  fails_ = true;
  EXPECT_EQ(keeper.RequestSession(), "error: wrong password");
  EXPECT_EQ(keeper.RequestSession(), "error: wrong password");
  fails_ = false;
  EXPECT_EQ(keeper.RequestSession(), "SESSION-4");
  EXPECT_EQ(logins_, 4);
}

TEST_F(KeeperTest, FirstRequestLogsInAndAFailingTurnStillAnswers) {
  throws_ = true;
  Runsessionid keeper(record_, clock_, Call());
  std::string reply = keeper.RequestSession();
  EXPECT_EQ(reply.rfind("error: ", 0), 0u) << reply;
  EXPECT_FALSE(erp::UsableSession(reply));
  throws_ = false;
  EXPECT_EQ(keeper.RequestSession(), "SESSION-2");
}

// Failed log-ins are not kept, so every request logs in and gets a reply of its own: 16
// requesters, 16 different replies, none lost or given twice.
TEST_F(KeeperTest, ConcurrentRequestersEachGetOneReply) {
  Runsessionid keeper(record_, clock_, [this](const EASLoginInfo&) -> Login {
    return {"", "refused " + std::to_string(++logins_)};
  });
  std::vector<std::future<std::string>> replies;
  for (int i = 0; i < 16; ++i)
    replies.push_back(std::async(std::launch::async, [&keeper] { return keeper.RequestSession(); }));
  std::set<std::string> seen;
  for (auto& r : replies) {
    ASSERT_EQ(r.wait_for(10s), std::future_status::ready);
    std::string reply = r.get();
    EXPECT_EQ(reply.rfind("error: refused ", 0), 0u) << reply;
    seen.insert(reply);
  }
  EXPECT_EQ(seen.size(), 16u);
  EXPECT_EQ(logins_, 16);
}

// A log-in that hangs holds the keeper; destroying it answers the waiting requests at once, the
// one in progress when its log-in returns, and a full queue makes a requester wait.
TEST_F(KeeperTest, StoppingAnswersEveryWaiter) {
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto keeper = std::make_unique<Runsessionid>(
      record_, clock_,
      [&](const EASLoginInfo&) -> Login {
        entered.set_value();
        released.wait();
        return {"SESSION-HELD", std::nullopt};
      },
      2);
  auto held = keeper->Ask();
  entered.get_future().wait();
  auto second = keeper->Ask();
  auto third = keeper->Ask();
  Runsessionid* shared = keeper.get();  // the requester must not read `keeper` while it is reset
  auto fourth = std::async(std::launch::async, [shared] { return shared->Ask().get(); });
  EXPECT_EQ(fourth.wait_for(100ms), std::future_status::timeout);  // the queue holds two

  auto stopping = std::async(std::launch::async, [&keeper] { keeper.reset(); });
  for (auto* f : {&second, &third}) {
    ASSERT_EQ(f->wait_for(5s), std::future_status::ready);
    EXPECT_EQ(f->get().rfind("error: ", 0), 0u);
  }
  ASSERT_EQ(fourth.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(fourth.get().rfind("error: ", 0), 0u);
  EXPECT_EQ(held.wait_for(50ms), std::future_status::timeout);
  release.set_value();
  EXPECT_EQ(held.get(), "SESSION-HELD");
  stopping.get();
}

TEST_F(KeeperTest, ManyKeepersStartAndStop) {
  for (int i = 0; i < 50; ++i) {
    Runsessionid keeper(record_, clock_, Call());
    if (i % 2) {
      EXPECT_TRUE(erp::UsableSession(keeper.RequestSession()));
    }
  }
}

}  // namespace
