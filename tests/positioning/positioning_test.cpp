// The positioning handlers, with a stand-in for the reader, and their routes.
#include "positioning/positioning.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "db/fixture.hpp"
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

using positioning::ProcessHttp;
using Handler = void (*)(http::Context&, const app::Services&);

// The reader's stand-in: records the ids asked for and answers each with its frame.
class FakeReader : public app::SerialExchange {
 public:
  explicit FakeReader(std::optional<std::string> frame) : frame_(std::move(frame)) {}
  std::optional<std::string> Ask(std::int64_t id) override {
    // Noted before answering, so that asking a silent reader counts as well.
    asked.push_back(id);
    return frame_;
  }
  std::vector<std::int64_t> asked;

 private:
  std::optional<std::string> frame_;
};

// Calls a handler directly, without a router, on a test database and a FakeReader. Rows that one
// call of Answer stores are still there for the next call in the same test.
class Positioning : public restful_test::DbTest {
 protected:
  void SetUp() override { Open(commtest::kCpsTables); }
  const setting::Loaded settings_;  // handed to the services

  // The answer of a handler for the path, the reader answering `frame` (none: silent).
  std::string Answer(Handler handler, const std::string& path, std::map<std::string, std::string> params,
                     std::optional<std::string> frame) {
    auto ctx = testreq::Request("GET", path);
    // No route is matched here, so the path values are set by hand and the path itself need not
    // contain them.
    ctx.params = std::move(params);
    // The test keeps its own hold on the reader, so that the ids can be read after the handler
    // returned.
    auto reader = std::make_shared<FakeReader>(std::move(frame));
    auto services = testsvc::Services(settings_, statements_);
    services.serial = reader;
    ::testing::internal::CaptureStdout();
    handler(ctx, services);
    ::testing::internal::GetCapturedStdout();
    // Replaces the ids of the call before: asked_ tells about the latest Answer alone.
    asked_ = reader->asked;
    // Time-outs and refused values come with status 200 too; the outcome is told by msg and data
    // in the body.
    EXPECT_EQ(ctx.response.status, 200);
    return testreq::Body(ctx);
  }
  std::vector<std::int64_t> asked_;
};

TEST_F(Positioning, AnswersEachOutcomeInTheResultEnvelope) {
  // These are the bytes 55 AA 07 B3 B4 07 00 00 0A 40 EE as hex text: length 5 + 2 for one pair,
  // tag 7 low byte first, then beacon 10 and rssi 64.
  const std::string one_pair = positioning::HexText(commtest::Reply(7, {{10, 64}}));
  const std::string no_pair = positioning::HexText(commtest::Reply(7, {}));
  // The order matters: "stored" saves position (3, 4) with beacon 10 at 64, and "located" finds it
  // again from the same frame. Put first, "located" would have no position to answer with.
  const struct {
    const char* name;
    Handler handler;
    std::map<std::string, std::string> params;
    std::optional<std::string> frame;
    const char* body;
  } cases[] = {
      {"stored",
       ProcessHttp,
       {{"id", "7"}, {"x", "3"}, {"y", "4"}},
       one_pair,
       R"({"code":200,"data":"成功保存","msg":"ok"})"},
      {"no pair",
       ProcessHttp,
       {{"id", "7"}, {"x", "3"}, {"y", "4"}},
       no_pair,
       R"({"code":200,"data":"没有收到数据","msg":"ok"})"},
      {"time-out",
       ProcessHttp,
       {{"id", "7"}, {"x", "3"}, {"y", "4"}},
       std::nullopt,
       R"({"code":200,"data":"超时","msg":"fail"})"},
      {"located",
       positioning::ProcessHttpCPS,
       {{"id", "7"}, {"limit", "1"}},
       one_pair,
       R"({"code":200,"data":{"code":0,"list":[{"X":"3.0000","Y":"4.0000"}],"message":"ok","pageSize":0,"total":1},"msg":"ok"})"},
      {"cps time-out",
       positioning::ProcessHttpCPS,
       {{"id", "7"}, {"limit", "1"}},
       std::nullopt,
       R"({"code":200,"data":"超时","msg":"fail"})"},
      {"refused frame",
       positioning::ProcessHttpCPS,
       {{"id", "7"}, {"limit", "1"}},
       std::string("55aa0300000000"),
       R"({"code":200,"data":"回复帧太短: 长度字节 3","msg":"fail"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Answer(c.handler, "/x", c.params, c.frame), c.body) << c.name;
    // Exactly one ask for each request, also when the reader stays silent or its frame is refused.
    EXPECT_EQ(asked_, std::vector<std::int64_t>{7}) << c.name;
  }
}

TEST_F(Positioning, RefusesPathValuesThatAreNoIntegersWithoutAsking) {
  // One bad value in each set: a letter, a fraction, and a number of twenty digits that is beyond
  // 64 bits.
  for (const auto& params :
       std::vector<std::map<std::string, std::string>>{{{"id", "a"}, {"x", "3"}, {"y", "4"}},
                                                       {{"id", "1"}, {"x", "3.5"}, {"y", "4"}},
                                                       {{"id", "1"}, {"x", "3"}, {"y", "99999999999999999999"}}}) {
    // The reader has a frame to give, so the empty asked_ below shows that the values are checked
    // before the exchange, not that there was nothing to fetch.
    auto body = Answer(ProcessHttp, "/x", params, std::string("55aa"));
    EXPECT_EQ(body, R"({"code":200,"data":"id, x and y must be integers","msg":"请求参数错误"})");
    EXPECT_TRUE(asked_.empty());
  }
  // A lone minus sign has no digits and is refused like a letter.
  EXPECT_EQ(Answer(positioning::ProcessHttpCPS, "/x", {{"id", "1"}, {"limit", "-"}}, std::nullopt),
            R"({"code":200,"data":"id and limit must be integers","msg":"请求参数错误"})");
}

// Sends requests through the real router and a real SerialLoop, with no database behind them.
// Console output is captured from SetUp to TearDown.
class SerialRoutes : public ::testing::Test {
 protected:
  setting::Loaded settings_;  // handed to the services
  void SetUp() override {
    settings_.server.RunMode = "test";
    settings_.current_path = ::testing::TempDir();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
  }
  void TearDown() override {
    // Both captures have to end here whether or not the test failed; the text is shown only after
    // a failure.
    const auto console = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    if (HasFailure()) ADD_FAILURE() << "console:\n" << console;
  }
  static http::Context Handle(const http::Router& router, const std::string& method, const std::string& target) {
    auto ctx = testreq::Request(method, target);
    router.Handle(ctx);
    return ctx;
  }
};

TEST_F(SerialRoutes, JoinOnlyWithAPortAndAnswerTheTimeOut) {
  // A port that cannot be opened: the routes exist because a name is set, yet each request can
  // only run into its time-out.
  settings_.comm.PortName = (std::filesystem::path(::testing::TempDir()) / "no-such-port").string();
  positioning::LoopTimings timings;
  // Each of the four requests below waits this long, so it is kept short.
  timings.give_up = 200ms;
  auto serial = std::make_shared<positioning::SerialLoop>(settings_.comm, timings);
  serial->Start();
  {
    // The services and the router share the loop. Both end with this block, so the reset after it
    // lets go of the loop before the port name changes.
    auto services = testsvc::Services(settings_);
    services.serial = serial;
    auto router = routers::InitRouter(services).value();
    for (const auto& [method, target] : std::vector<std::pair<std::string, std::string>>{
             {"GET", "/comm/1/2/3/"}, {"POST", "/comm/1/2/3/"}, {"GET", "/cps/1/2"}, {"POST", "/cps/1/2"}}) {
      auto ctx = Handle(router, method, target);
      EXPECT_EQ(testreq::Body(ctx), R"({"code":200,"data":"超时","msg":"fail"})") << method << " " << target;
    }
    // Without the last slash the path is redirected to the registered one, and no exchange takes
    // place.
    EXPECT_EQ(Handle(router, "GET", "/comm/1/2/3").response.status, 301);
  }
  serial.reset();

  // With an empty port name the router is still built, but the positioning routes are left out:
  // 404 instead of a time-out.
  settings_.comm.PortName.clear();
  auto router = routers::InitRouter(testsvc::Services(settings_)).value();
  EXPECT_EQ(Handle(router, "GET", "/comm/1/2/3/").response.status, 404);
  EXPECT_EQ(Handle(router, "GET", "/cps/1/2").response.status, 404);
}

}  // namespace
