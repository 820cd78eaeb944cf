// Faults of the beacon reader, through the positioning routes: a pseudo-terminal that stays
// silent, chatters, answers garbage, a truncated frame or slowly, goes away and comes back. Each
// case checks the answer the caller gets and how long it took, the console lines, the rows the
// positioning wrote, and that the next request is served again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <optional>

#include "db/fixture.hpp"
#include "db/query.hpp"
#include "positioning/cps_schema.hpp"
#include "positioning/frames.hpp"
#include "positioning/pty.hpp"
#include "positioning/serial_loop.hpp"
#include "routers/request.hpp"
#include "routers/router.hpp"
#include "setting/setup.hpp"
#include "support/services.hpp"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

const char* const kTimeOut = R"({"code":200,"data":"超时","msg":"fail"})";
const char* const kSaved = R"({"code":200,"data":"成功保存","msg":"ok"})";

// The locator's answer of one position.
std::string Located(const char* x, const char* y) {
  return std::string(R"({"code":200,"data":{"code":0,"list":[{"X":")") + x + R"(","Y":")" + y +
         R"("}],"message":"ok","pageSize":0,"total":1},"msg":"ok"})";
}

std::string Hex(const std::vector<std::uint8_t>& bytes) { return positioning::HexText(bytes); }
std::vector<std::uint8_t> Request(std::int64_t id) {
  auto f = positioning::RequestFrame(id);
  return {f.begin(), f.end()};
}
std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The answer a caller got and how long it waited for it.
struct Answer {
  std::string body;
  Clock::duration took{};
};

class SerialFaults : public restful_test::DbTest {
 protected:
  setting::Loaded settings_;  // handed to the services
  void SetUp() override {
    Open(commtest::kCpsTables);
    dir_ =
        std::filesystem::path(::testing::TempDir()) / ("serial_faults_" + std::to_string(::getpid()) + "_" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    settings_.server.RunMode = "test";
    settings_.current_path = ::testing::TempDir();
    settings_.comm.PortName = (dir_ / "port").string();
    settings_.comm.BaudRate = 115200;
    settings_.comm.DataBits = 8;
    settings_.comm.StopBits = 1;
    settings_.comm.InterCharacterTimeout = 100;
    timings_.give_up = 1500ms;
    timings_.pause = 200ms;
    timings_.write = 500ms;
    timings_.frame_gap = 200ms;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
  }
  void TearDown() override {
    StopLoop();
    if (HasFailure()) ADD_FAILURE() << "console:\n" << console_;
    std::filesystem::remove_all(dir_);
    DbTest::TearDown();
  }

  // The service's side: the serial loop and the routes over it.
  void StartLoop() {
    serial_ = std::make_shared<positioning::SerialLoop>(settings_.comm, timings_);
    serial_->Start();
    auto services = testsvc::Services(settings_, statements_);
    services.serial = serial_;
    router_.emplace(routers::InitRouter(services).value());
  }
  // Stops the loop and keeps what the console got so far (the capture ends here).
  void StopLoop() {
    router_.reset();
    serial_.reset();
    if (!captured_) return;
    captured_ = false;
    console_ += ::testing::internal::GetCapturedStdout();
    console_ += ::testing::internal::GetCapturedStderr();
  }
  // The console once the loop stopped.
  const std::string& Console() {
    StopLoop();
    return console_;
  }

  Answer Get(const std::string& target) {
    const auto start = Clock::now();
    auto ctx = testreq::Request("GET", target);
    router_->Handle(ctx);
    EXPECT_EQ(ctx.response.status, 200) << target;
    return {testreq::Body(ctx), Clock::now() - start};
  }
  std::future<Answer> GetLater(const std::string& target) {
    return std::async(std::launch::async, [this, target] { return Get(target); });
  }

  Json Rows(const std::string& sql) {
    auto page = db::QueryByMap(*engine_, sql, 0, 0, {});
    EXPECT_TRUE(page.ok()) << page.error().message;
    return page.ok() ? (*page)["list"] : Json();
  }
  Json Positions() { return Rows("SELECT x, y FROM cps_m ORDER BY x, y"); }
  Json Fingerprints() { return Rows("SELECT pid, beaconid, rssi FROM cps_d ORDER BY pid, beaconid"); }
  Json Readings() { return Rows("SELECT tagid, beaconid, rssi FROM cps_point ORDER BY tagid, beaconid"); }

  // Two reference positions, A (10, 20) hearing beacon 5 at 60 and B (30, 20) at 90.
  void TwoPositions() {
    Admin({"INSERT INTO cps_m (id, barid, x, y) VALUES (1, 1, 10, 20), (2, 1, 30, 20)",
           "INSERT INTO cps_d (pid, beaconid, rssi) VALUES (1, 5, 60), (2, 5, 90)"});
  }

  // The caller waited for the whole deadline, and not much longer.
  void ExpectWholeWait(const Answer& a) const {
    EXPECT_GE(a.took, timings_.give_up - 20ms);
    EXPECT_LT(a.took, timings_.give_up + 1000ms) << "held past its deadline";
  }
  void ExpectPrompt(const Answer& a) const { EXPECT_LT(a.took, timings_.give_up) << "served only at its deadline"; }

  positioning::LoopTimings timings_;
  std::filesystem::path dir_;
  std::shared_ptr<positioning::SerialLoop> serial_;
  std::optional<http::Router> router_;
  bool captured_ = true;
  std::string console_;
};

TEST_F(SerialFaults, SilentReaderIsAnsweredTimeOutAtTheDeadlineAndStoresNothing) {
  commtest::Pty pty(settings_.comm.PortName);
  StartLoop();
  auto silent = GetLater("/comm/7/50/20/");
  EXPECT_EQ(Hex(pty.Read(10, 1s)), Hex(Request(7)));
  const auto answer = silent.get();
  EXPECT_EQ(answer.body, kTimeOut);
  ExpectWholeWait(answer);
  EXPECT_EQ(Positions(), nullptr);
  EXPECT_EQ(Fingerprints(), nullptr);

  // The reader speaks again: the next request is served.
  auto next = GetLater("/comm/7/50/20/");
  EXPECT_EQ(Hex(pty.Read(10, 1s)), Hex(Request(7)));
  pty.Write(commtest::Reply(7, {{10, 64}}));
  const auto served = next.get();
  EXPECT_EQ(served.body, kSaved);
  ExpectPrompt(served);
  EXPECT_EQ(Positions(), Json::parse(R"([{"x":50,"y":20}])"));
  EXPECT_EQ(Fingerprints(), Json::parse(R"([{"pid":1,"beaconid":10,"rssi":64}])"));

  const auto& console = Console();
  EXPECT_NE(console.find(Hex(Request(7))), std::string::npos) << "the request is logged";
  EXPECT_NE(console.find("No reply from serial port for 7"), std::string::npos);
  EXPECT_EQ(console.find("No reply from serial port for 7"), console.rfind("No reply from serial port for 7"))
      << "one line for the one silent exchange";
}

TEST_F(SerialFaults, LateReplyAfterTheNextRequestIsNeverHandedToTheNextCaller) {
  TwoPositions();
  commtest::Pty pty(settings_.comm.PortName);
  StartLoop();
  auto first = GetLater("/cps/1/1");
  EXPECT_EQ(Hex(pty.Read(10, 1s)), Hex(Request(1)));
  EXPECT_EQ(first.get().body, kTimeOut);

  // The reader answers the first request only once the second one was written.
  auto second = GetLater("/cps/2/1");
  EXPECT_EQ(Hex(pty.Read(10, 1s)), Hex(Request(2)));
  pty.Write(commtest::Reply(1, {{5, 90}}));
  std::this_thread::sleep_for(50ms);
  pty.Write(commtest::Reply(2, {{5, 62}}));
  const auto answer = second.get();
  EXPECT_EQ(answer.body, Located("10.0000", "20.0000"));
  ExpectPrompt(answer);
  EXPECT_EQ(Readings(), Json::parse(R"([{"tagid":2,"beaconid":5,"rssi":62}])")) << "tag 1's late reading stored";

  const auto& console = Console();
  EXPECT_NE(console.find("Skipped serial frame " + Hex(commtest::Reply(1, {{5, 90}}))), std::string::npos);
}

TEST_F(SerialFaults, NoiseBeforeBetweenAndAfterFramesIsSkippedAndTheRightFrameFound) {
  commtest::Pty pty(settings_.comm.PortName);
  StartLoop();
  const auto own = commtest::Reply(7, {{10, 64}, {11, 65}});
  const std::vector<std::vector<std::uint8_t>> lines = {
      // Noise, then a header whose length byte swallows the frame that follows.
      commtest::Noise(1, 40) + std::vector<std::uint8_t>{0x55, 0xAA, 0xFF} + own + commtest::Noise(2, 20),
      // Frames for other tags between noise, then the frame.
      commtest::Noise(3, 30) + commtest::Reply(8, {{1, 1}}) + commtest::Noise(4, 30) + commtest::Reply(9, {}) + own +
          commtest::Noise(5, 40),
  };
  for (const auto& line : lines) {
    auto later = GetLater("/comm/7/50/20/");
    EXPECT_EQ(Hex(pty.Read(10, 1s)), Hex(Request(7)));
    pty.Write(line);
    const auto answer = later.get();
    EXPECT_EQ(answer.body, kSaved) << Hex(line);
    ExpectPrompt(answer);
  }
  EXPECT_EQ(Positions(), Json::parse(R"([{"x":50,"y":20}])"));
  EXPECT_EQ(Fingerprints(), Json::parse(R"([{"pid":1,"beaconid":10,"rssi":64},{"pid":1,"beaconid":11,"rssi":65}])"));
}

TEST_F(SerialFaults, ChatteringLineStillServesEveryRequest) {
  TwoPositions();
  commtest::Pty pty(settings_.comm.PortName);
  StartLoop();
  pty.StartChatter(42, 3ms);
  const struct {
    const char* target;
    std::int64_t id;
    std::vector<std::uint8_t> reply;
    std::string body;
  } cases[] = {
      {"/comm/7/50/20/", 7, commtest::Reply(7, {{5, 70}}), kSaved},
      {"/cps/8/1", 8, commtest::Reply(8, {{5, 62}}), Located("10.0000", "20.0000")},
      {"/cps/9/1", 9, commtest::Reply(9, {{5, 88}}), Located("30.0000", "20.0000")},
  };
  for (const auto& c : cases) {
    auto later = GetLater(c.target);
    EXPECT_EQ(Hex(pty.Read(10, 1s)), Hex(Request(c.id))) << c.target;
    std::this_thread::sleep_for(30ms);  // chatter first
    pty.Write(c.reply);
    const auto answer = later.get();
    EXPECT_EQ(answer.body, c.body) << c.target;
    ExpectPrompt(answer);
  }
  pty.StopChatter();
  EXPECT_EQ(Positions(), Json::parse(R"([{"x":10,"y":20},{"x":30,"y":20},{"x":50,"y":20}])"));
  EXPECT_EQ(Rows("SELECT beaconid, rssi FROM cps_d WHERE pid = 3"), Json::parse(R"([{"beaconid":5,"rssi":70}])"));
  EXPECT_EQ(Readings(), Json::parse(R"([{"tagid":8,"beaconid":5,"rssi":62},{"tagid":9,"beaconid":5,"rssi":88}])"));
}

TEST_F(SerialFaults, GarbageFramesAreNeverTakenForTheReply) {
  commtest::Pty pty(settings_.comm.PortName);
  StartLoop();
  // Only garbage: the request echoed back (a half-duplex line), a frame for another tag.
  const auto garbage = Request(7) + commtest::Reply(8, {});
  auto later = GetLater("/comm/7/50/20/");
  EXPECT_EQ(Hex(pty.Read(10, 1s)), Hex(Request(7)));
  pty.Write(garbage);
  const auto answer = later.get();
  EXPECT_EQ(answer.body, kTimeOut);
  ExpectWholeWait(answer);
  EXPECT_EQ(Positions(), nullptr);

  // The same garbage before the reply: the reply is found.
  auto next = GetLater("/comm/7/50/20/");
  EXPECT_EQ(Hex(pty.Read(10, 1s)), Hex(Request(7)));
  pty.Write(garbage + commtest::Reply(7, {{10, 64}}));
  const auto served = next.get();
  EXPECT_EQ(served.body, kSaved);
  ExpectPrompt(served);
  EXPECT_EQ(Positions(), Json::parse(R"([{"x":50,"y":20}])"));
  EXPECT_EQ(Fingerprints(), Json::parse(R"([{"pid":1,"beaconid":10,"rssi":64}])"));

  const auto& console = Console();
  EXPECT_NE(console.find("Skipped serial frame " + Hex(Request(7))), std::string::npos) << "the echo";
  EXPECT_NE(console.find("Skipped serial frame " + Hex(commtest::Reply(8, {}))), std::string::npos);
}

TEST_F(SerialFaults, TruncatedFrameIsAnsweredTimeOutAndNeverCompletedByTheNextFrame) {
  commtest::Pty pty(settings_.comm.PortName);
  StartLoop();
  const auto whole = commtest::Reply(7, {{10, 64}, {11, 65}});
  const std::vector<std::uint8_t> truncated(whole.begin(), whole.begin() + 9);  // up to the first beacon

  auto later = GetLater("/comm/7/50/20/");
  EXPECT_EQ(Hex(pty.Read(10, 1s)), Hex(Request(7)));
  pty.Write(truncated);
  const auto answer = later.get();
  EXPECT_EQ(answer.body, kTimeOut);
  ExpectWholeWait(answer);
  EXPECT_EQ(Positions(), nullptr);

  // Cut off, then after a pause the whole frame again: the cut one is dropped, not completed with
  // the start of the whole one.
  auto next = GetLater("/comm/7/50/20/");
  EXPECT_EQ(Hex(pty.Read(10, 1s)), Hex(Request(7)));
  pty.Write(truncated);
  std::this_thread::sleep_for(timings_.frame_gap + 100ms);
  pty.Write(whole);
  const auto served = next.get();
  EXPECT_EQ(served.body, kSaved);
  ExpectPrompt(served);
  EXPECT_EQ(Positions(), Json::parse(R"([{"x":50,"y":20}])"));
  EXPECT_EQ(Fingerprints(), Json::parse(R"([{"pid":1,"beaconid":10,"rssi":64},{"pid":1,"beaconid":11,"rssi":65}])"));
  EXPECT_NE(Console().find("Dropped broken serial frame " + Hex(truncated)), std::string::npos);
}

TEST_F(SerialFaults, SlowReaderIsServedByteByByteAndTooSlowOneTimesOut) {
  commtest::Pty pty(settings_.comm.PortName);
  StartLoop();
  // Slow but within the frame gap and the deadline: served.
  auto slow = GetLater("/comm/7/50/20/");
  EXPECT_EQ(Hex(pty.Read(10, 1s)), Hex(Request(7)));
  pty.WriteSlowly(commtest::Reply(7, {{10, 64}}), 40ms);
  const auto served = slow.get();
  EXPECT_EQ(served.body, kSaved);
  ExpectPrompt(served);

  // Slower than the deadline: timed out; its tail, still coming in the next exchange, is not
  // taken for the next reply. A byte every 150 ms (within the frame gap) until the caller has
  // its answer, two more once the next request was written, then the next reply.
  auto too_slow = GetLater("/comm/7/60/20/");
  EXPECT_EQ(Hex(pty.Read(10, 1s)), Hex(Request(7)));
  const auto dribbled = commtest::Reply(7, {{10, 1}, {11, 2}, {12, 3}, {13, 4}, {14, 5}});
  std::size_t sent = 0;
  while (sent < dribbled.size() && too_slow.wait_for(150ms) != std::future_status::ready) pty.Write({dribbled[sent++]});
  const auto answer = too_slow.get();
  EXPECT_EQ(answer.body, kTimeOut);
  ExpectWholeWait(answer);
  ASSERT_LE(sent + 2, dribbled.size()) << "the reply came before the deadline";
  auto next = GetLater("/comm/8/70/20/");
  EXPECT_EQ(Hex(pty.Read(10, 1s)), Hex(Request(8)));
  const auto tail = dribbled.begin() + static_cast<std::ptrdiff_t>(sent);
  pty.WriteSlowly({tail, tail + 2}, 150ms);
  pty.Write(commtest::Reply(8, {{20, 80}}));
  const auto own = next.get();
  EXPECT_EQ(own.body, kSaved);
  ExpectPrompt(own);

  EXPECT_EQ(Positions(), Json::parse(R"([{"x":50,"y":20},{"x":70,"y":20}])"));
  EXPECT_EQ(Rows("SELECT m.x, d.beaconid, d.rssi FROM cps_d d JOIN cps_m m ON m.id = d.pid ORDER BY m.x"),
            Json::parse(R"([{"x":50,"beaconid":10,"rssi":64},{"x":70,"beaconid":20,"rssi":80}])"));
}

TEST_F(SerialFaults, ReaderGoneIsAnsweredTimeOutAndServedAgainOnceBackAtThePath) {
  TwoPositions();
  auto pty = std::make_unique<commtest::Pty>(settings_.comm.PortName);
  StartLoop();
  auto first = GetLater("/cps/8/1");
  EXPECT_EQ(Hex(pty->Read(10, 1s)), Hex(Request(8)));
  pty->Write(commtest::Reply(8, {{5, 62}}));
  EXPECT_NE(first.get().body, kTimeOut);

  // Gone while the loop was idle: the next caller waits its deadline and gets the time-out.
  pty.reset();
  const auto gone = Get("/cps/9/1");
  EXPECT_EQ(gone.body, kTimeOut);
  ExpectWholeWait(gone);
  EXPECT_EQ(Readings(), Json::parse(R"([{"tagid":8,"beaconid":5,"rssi":62}])"));

  // Back at the same path: served without a restart.
  pty = std::make_unique<commtest::Pty>(settings_.comm.PortName);
  auto back = GetLater("/cps/9/1");
  EXPECT_EQ(Hex(pty->Read(10, 1s)), Hex(Request(9)));
  pty->Write(commtest::Reply(9, {{5, 88}}));
  const auto served = back.get();
  EXPECT_EQ(served.body, Located("30.0000", "20.0000"));
  ExpectPrompt(served);

  // Gone and back between two requests: the loop finds out at the next write and reopens.
  pty.reset();
  pty = std::make_unique<commtest::Pty>(settings_.comm.PortName);
  auto again = GetLater("/comm/7/50/20/");
  EXPECT_EQ(Hex(pty->Read(10, 1s)), Hex(Request(7)));
  pty->Write(commtest::Reply(7, {{5, 75}}));
  const auto stored = again.get();
  EXPECT_EQ(stored.body, kSaved);
  ExpectPrompt(stored);
  EXPECT_EQ(Readings(), Json::parse(R"([{"tagid":8,"beaconid":5,"rssi":62},{"tagid":9,"beaconid":5,"rssi":88}])"));
  EXPECT_EQ(Rows("SELECT beaconid, rssi FROM cps_d WHERE pid = 3"), Json::parse(R"([{"beaconid":5,"rssi":75}])"));

  const auto& console = Console();
  EXPECT_NE(console.find("Error writing to serial port:  "), std::string::npos);
  EXPECT_NE(console.find("Error opening serial port:  "), std::string::npos);
  EXPECT_NE(console.find("No reply from serial port for 9"), std::string::npos);
}

TEST_F(SerialFaults, AFrameTooShortToNameATagIsTheAnswerAndIsRefused) {
  commtest::Pty pty(settings_.comm.PortName);
  StartLoop();
  auto later = GetLater("/comm/7/50/20/");
  EXPECT_EQ(Hex(pty.Read(10, 1s)), Hex(Request(7)));
  pty.Write({0x55, 0xAA, 0x01, 0x00, 0x00});
  const auto answer = later.get();
  EXPECT_EQ(answer.body, R"({"code":200,"data":"回复帧太短: 长度字节 1","msg":"fail"})");
  ExpectPrompt(answer);
}

}  // namespace
