// The owner of the long-lived parts, built with a fake clock on the test database, and the
// service body's thread: each starts its parts and stops them within a moment.
#include "service/running.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "db/fixture.hpp"
#include "db/post_commit.hpp"
#include "discovery/responder.hpp"
#include "http/router.hpp"
#include "service/listeners.hpp"
#include "service/program.hpp"
#include "setting/setting.hpp"
#include "setting/tempdir.hpp"
#include "support/held_port.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const nlohmann::json kCharge = {{"parammaps", {{"id", 17}, {"statue", 1}}}};

// Whether the bill-sync triggers are registered on the seam: a partsCharge write and an executor
// request would each start a sync.
bool SyncTriggersRegistered(const db::PostCommit& seam) {
  return !seam.WriteTriggerTasks("partsCharge", kCharge).empty() &&
         seam.BillHandoverTask(nlohmann::json::object()).has_value() &&
         seam.PartPushHandoverTask("17", "1").has_value();
}
bool NoSyncTriggers(const db::PostCommit& seam) {
  return seam.WriteTriggerTasks("partsCharge", kCharge).empty() &&
         !seam.BillHandoverTask(nlohmann::json::object()).has_value() &&
         !seam.PartPushHandoverTask("17", "1").has_value();
}

class RunningTest : public restful_test::DbTest {
 protected:
  void SetUp() override { Open({}); }
  // Every part on: the timers, the messaging (at an address where nothing answers), the ERP
  // client without an address, a serial port that does not open, the responder on a free port.
  service::Running::Settings Everything() const {
    service::Running::Settings s;
    s.server.MailStart = "1";
    s.server.WXworkStart = "1";
    s.server.WXworkUrl = "http://127.0.0.1:" + std::to_string(nothing_answers_.port());
    s.server.Mdns_servicename = "equipment";
    s.server.Mdns_serviceport = 0;
    s.comm.PortName = (dir_.path() / "no-such-tty").string();
    s.root = dir_.path();
    return s;
  }
  testing_support::TempDir dir_;
  testsupport::HeldPort nothing_answers_{testsupport::HeldPort::Use::kRefusing};
  clocks::FakeClock clock_{clocks::Clock::TimePoint{} + std::chrono::hours(1000)};
};

TEST_F(RunningTest, StartsEveryConfiguredPartAndStopsThemPromptly) {
  std::optional<service::Running> running;
  running.emplace(Everything(), engine_, clock_);
  ASSERT_NE(running->serial(), nullptr);
  const auto port = running->discovery_port();
  ASSERT_TRUE(port.has_value());
  ASSERT_NE(*port, 0);
  EXPECT_TRUE(SyncTriggersRegistered(running->post_commit()));

  const auto asked = Clock::now();
  running->Stop();
  EXPECT_LT(Clock::now() - asked, 5s);
  EXPECT_EQ(running->serial(), nullptr);
  EXPECT_FALSE(running->discovery_port().has_value());
  EXPECT_TRUE(NoSyncTriggers(running->post_commit()));
  // The responder's socket is closed: its port can be taken again.
  auto again = discovery::Responder::Open("equipment", *port, discovery::HostNet());
  EXPECT_TRUE(again.ok()) << again.error().message;

  running->Stop();  // again: nothing to do
  running.reset();
}

TEST_F(RunningTest, GoingWithoutStopStopsEveryPart) {
  const auto start = Clock::now();
  {
    service::Running running(Everything(), engine_, clock_);
    EXPECT_TRUE(SyncTriggersRegistered(running.post_commit()));
  }
  EXPECT_LT(Clock::now() - start, 5s);
}

// Without any optional part: the inventory timer and the ERP client only.
TEST_F(RunningTest, TheOptionalPartsStayOff) {
  service::Running running({}, engine_, clock_);
  EXPECT_EQ(running.serial(), nullptr);
  EXPECT_FALSE(running.discovery_port().has_value());
  EXPECT_TRUE(SyncTriggersRegistered(running.post_commit()));
}

// A listener serving for ever ends once its stop is requested.
TEST(Listener, PlainListenerEndsOnTheStopRequest) {
  setting::Server server;  // port 0: any free port
  auto listener = service::PlainListener(server, setting::App{}, 0ms, std::make_shared<const http::Router>());
  std::stop_source stop;
  std::optional<e::Status> served;
  std::jthread serving([&] { served = listener.serve(stop.get_token()); });
  std::this_thread::sleep_for(100ms);
  const auto asked = Clock::now();
  stop.request_stop();
  serving.join();
  EXPECT_LT(Clock::now() - asked, 5s);
  ASSERT_TRUE(served.has_value());
  EXPECT_FALSE(served->has_value()) << (*served)->message;
}

// The service body started on its thread: destroying the program asks it to stop, and the
// listener and the parts go without waiting for anything else.
class ProgramTest : public RunningTest {
 protected:
  void SetUp() override {
    RunningTest::SetUp();
    settings_.server.RunMode = "release";
  }
  setting::Loaded settings_;  // what the program hands on
};

TEST_F(ProgramTest, DestroyingAStartedProgramStopsItsBody) {
  ::testing::internal::CaptureStderr();
  auto program = std::make_unique<service::program>(settings_, statements_);
  ASSERT_EQ(program->Start(), std::nullopt);
  std::this_thread::sleep_for(300ms);  // the body built, serving or on its way there
  const auto asked = Clock::now();
  program.reset();
  EXPECT_LT(Clock::now() - asked, 5s);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[info] start http server listening port :0"), std::string::npos) << err;
}

}  // namespace
