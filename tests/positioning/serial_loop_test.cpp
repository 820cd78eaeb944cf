// The serial loop against a pseudo-terminal playing the beacon reader.
#include "positioning/serial_loop.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

#include "positioning/frames.hpp"
#include "positioning/pty.hpp"

namespace {

using namespace std::chrono_literals;

// Turns the frame into a vector so that it compares directly with what Pty::Read returns.
std::vector<std::uint8_t> Request(std::int64_t id) {
  auto f = positioning::RequestFrame(id);
  return {f.begin(), f.end()};
}

std::string Hex(const std::vector<std::uint8_t>& bytes) { return positioning::HexText(bytes); }

class SerialLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs in parallel from sharing a port path.
    dir_ =
        std::filesystem::path(::testing::TempDir()) / ("serial_" + std::to_string(::getpid()) + "_" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    // Nothing exists at this path until a test creates a Pty there, so a test without one meets a
    // port that cannot be opened.
    options_.PortName = (dir_ / "port").string();
    options_.BaudRate = 115200;
    options_.DataBits = 8;
    options_.StopBits = 1;
    options_.InterCharacterTimeout = 100;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
  }
  void TearDown() override {
    // The loop goes first, so that what it prints while stopping is still captured and it no
    // longer uses the directory removed below.
    loop_.reset();
    console_ = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    // Failures were written into the captured console too.
    if (HasFailure()) ADD_FAILURE() << "console:\n" << console_;
    std::filesystem::remove_all(dir_);
  }
  // The options are handed over here, so a test has to change options_ before this call.
  positioning::SerialLoop& Loop(positioning::LoopTimings timings = {}) {
    loop_ = std::make_unique<positioning::SerialLoop>(options_, timings);
    loop_->Start();
    return *loop_;
  }
  // Asks in a task of its own.
  std::future<std::optional<std::string>> AskLater(std::int64_t id) {
    // Ask blocks until a reply or the timeout. A future from std::async waits in its destructor,
    // so even a test that returns early lets Ask finish before TearDown resets loop_.
    return std::async(std::launch::async, [this, id] { return loop_->Ask(id); });
  }

  std::filesystem::path dir_;
  setting::SerialOptions options_;
  std::unique_ptr<positioning::SerialLoop> loop_;
  std::string console_;
};

TEST_F(SerialLoopTest, WritesEachRequestByteForByteAndHandsBackTheReply) {
  commtest::Pty pty(options_.PortName);
  Loop();
  // The ids need one to four bytes: 300 takes two, 70000 three and 16777217 (2^24 + 1) four. 10 is
  // a newline byte, which a terminal not in raw mode could translate.
  for (std::int64_t id : {0, 10, 300, 70000, 16777217}) {
    auto answer = AskLater(id);
    EXPECT_EQ(Hex(pty.Read(10, 3s)), Hex(Request(id))) << id;
    EXPECT_TRUE(pty.Read(1, 50ms).empty()) << "more than one frame for " << id;
    const auto reply = commtest::Reply(static_cast<std::uint32_t>(id), {{10, 64}, {0x0A, 0x0D}});
    // 0x55 is the reply's first byte and the rest follows from begin() + 1. The loop has to drop
    // the 0x00 and join both parts, since the answer must equal the whole reply.
    pty.Write({0x00, 0x55});  // noise, then the reply split in two
    std::this_thread::sleep_for(20ms);
    pty.Write(std::vector<std::uint8_t>(reply.begin() + 1, reply.end()));
    EXPECT_EQ(answer.get(), Hex(reply)) << id;
  }
}

TEST_F(SerialLoopTest, OpensTheTerminalRawWithTheReadSettings) {
  commtest::Pty pty(options_.PortName);
  options_.InterCharacterTimeout = 250;
  options_.MinimumReadSize = 3;
  options_.BaudRate = 250000;  // not in the standard table
  Loop();
  auto answer = AskLater(1);
  // A request that has arrived proves the port is open and set up, so the settings read below are
  // the loop's.
  ASSERT_EQ(pty.Read(10, 3s).size(), 10u);
  termios tio{};
  // Terminal settings belong to the device and not to a descriptor, so a second open sees what the
  // loop has set. O_NOCTTY keeps the device from becoming the test's controlling terminal.
  auto slave = ::open(options_.PortName.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  ASSERT_EQ(tcgetattr(slave, &tio), 0);
  ::close(slave);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // VTIME counts tenths of a second: 250 ms are 2.5 tenths and have to come out as 3, not cut down
  // to 2.
  EXPECT_EQ(tio.c_cc[VTIME], 3);
  EXPECT_EQ(tio.c_cc[VMIN], 3);
  pty.Write(commtest::Reply(1, {}));
  EXPECT_TRUE(answer.get().has_value());
}

TEST_F(SerialLoopTest, GivesUpAfterTenSecondsAndNeverHandsTheLateReplyToTheNext) {
  commtest::Pty pty(options_.PortName);
  Loop();
  const auto start = std::chrono::steady_clock::now();
  auto silent = AskLater(1);
  EXPECT_EQ(Hex(pty.Read(10, 3s)), Hex(Request(1)));
  EXPECT_EQ(silent.get(), std::nullopt);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 10s);
  EXPECT_LT(waited, 11s);

  std::this_thread::sleep_for(100ms);  // the loop has dropped the exchange
  // This reply comes when nobody waits for it. Were it kept, the request for id 2 would be
  // answered with the bytes for id 1.
  pty.Write(commtest::Reply(1, {{1, 1}}));
  std::this_thread::sleep_for(100ms);
  auto next = AskLater(2);
  EXPECT_EQ(Hex(pty.Read(10, 3s)), Hex(Request(2)));
  const auto own = commtest::Reply(2, {{2, 2}});
  pty.Write(own);
  EXPECT_EQ(next.get(), Hex(own));
}

TEST_F(SerialLoopTest, ServesConcurrentRequestsOneAfterAnother) {
  commtest::Pty pty(options_.PortName);
  Loop();
  std::vector<std::future<std::optional<std::string>>> answers;
  for (std::int64_t id : {1, 2, 3}) answers.push_back(AskLater(id));
  // The three tasks race to the loop, so the test collects the ids in a set and expects no order.
  std::set<std::int64_t> seen;
  for (int i = 0; i < 3; ++i) {
    auto request = pty.Read(10, 3s);
    ASSERT_EQ(request.size(), 10u);
    EXPECT_TRUE(pty.Read(1, 100ms).empty()) << "a second request before the reply";
    // For the ids 1 to 3, byte 6 of the request holds the whole id.
    const std::int64_t id = request[6];
    seen.insert(id);
    pty.Write(commtest::Reply(static_cast<std::uint32_t>(id), {{static_cast<std::uint8_t>(id), 50}}));
  }
  EXPECT_EQ(seen, (std::set<std::int64_t>{1, 2, 3}));
  for (std::int64_t id : {1, 2, 3}) {
    const auto reply = commtest::Reply(static_cast<std::uint32_t>(id), {{static_cast<std::uint8_t>(id), 50}});
    EXPECT_EQ(answers[id - 1].get(), Hex(reply));
  }
}

TEST_F(SerialLoopTest, ReopensAfterThePortWentAndWritesTheSameRequestAgain) {
  auto first = std::make_unique<commtest::Pty>(options_.PortName);
  Loop();
  auto answer = AskLater(77);
  EXPECT_EQ(Hex(first->Read(10, 3s)), Hex(Request(77)));
  first->Close();  // the device goes away mid-exchange
  // The pause is long enough for an attempt to open the missing port to fail, which gives the
  // opening error checked at the end.
  std::this_thread::sleep_for(1500ms);
  commtest::Pty second(options_.PortName);  // and comes back
  EXPECT_EQ(Hex(second.Read(10, 5s)), Hex(Request(77)));
  const auto reply = commtest::Reply(77, {{7, 7}});
  second.Write(reply);
  EXPECT_EQ(answer.get(), Hex(reply));
  loop_.reset();
  // Taking the output ends the capture, so a new one starts right after it for TearDown to
  // collect.
  const auto out = ::testing::internal::GetCapturedStdout();
  ::testing::internal::CaptureStdout();
  EXPECT_NE(out.find("Error reading from serial port:  "), std::string::npos) << out;
  EXPECT_NE(out.find("Error opening serial port:  "), std::string::npos) << out;
}

TEST_F(SerialLoopTest, TurnsAwayCallersPastTheWaitingCapWithoutAPort) {
  positioning::LoopTimings timings;
  timings.give_up = 1500ms;
  timings.max_waiting = 4;
  Loop(timings);  // no device at the path: the loop keeps trying to open it
  std::vector<std::future<std::optional<std::string>>> waiting;
  for (int i = 0; i < 4; ++i) waiting.push_back(AskLater(i));
  // Gives the four tasks time to fill the waiting places before the fifth call.
  std::this_thread::sleep_for(200ms);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(loop_->Ask(9), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
  for (auto& w : waiting) EXPECT_EQ(w.get(), std::nullopt);
  const auto again = std::chrono::steady_clock::now();
  EXPECT_EQ(loop_->Ask(10), std::nullopt);
  // Waiting out nearly the whole 1.5 s shows the call was accepted; a refused one returns within
  // 100 ms, as above.
  EXPECT_GE(std::chrono::steady_clock::now() - again, 1400ms) << "room again once the others left";
}

}  // namespace
