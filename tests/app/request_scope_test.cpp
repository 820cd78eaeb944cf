// A request in its scope (app::HandleRequest), served as the service serves it, on the real
// database: its statements end at its deadline, counted from its arrival; its rows are charged to
// its result limit and to the server's memory for bodies; its console lines go out together.
#include "app/request_scope.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "data_api/data_api_fixture.hpp"
#include "http/server_support.hpp"
#include "setting/megabytes.hpp"
#include "support/row_lock.hpp"
#include "support/std_pipe.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using setting::kMiB;
using ::testing::HasSubstr;

constexpr auto kDeadline = std::chrono::seconds(1);
constexpr double kSlack = 0.7;  // seconds past the deadline an answer may take on a loaded machine

const std::string kLimitText = "查询结果超过单个请求的内存上限 ResultMemoryLimit（1 MB）";
const std::string kSleep = R"({"name":"sleepLong"})";
const std::string kMany = R"({"name":"getMany","pagecount":0})";
const std::string kLocked = R"({"name":"lockedA"})";

const std::vector<std::string> kStatements = {
    "INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES"
    " ('sleepLong', 'SELECT SLEEP(20) AS slept', '', 1),"
    " ('lockedA', 'SELECT qty FROM item WHERE name = ''a'' FOR UPDATE', '', 1),"
    // 50 000 rows: about 1.4 MB of answer text, several times that as row objects.
    " ('getMany', 'SELECT seq AS id, CONCAT(''n'', seq) AS name FROM seq_1_to_50000', '', 1)",
};

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class RequestScope : public data_api_test::DataApiTest {
 protected:
  void SetUp() override {
    DataApiTest::SetUp();
    testdb::Run(schema_, kStatements);
    settings().database.ShowGetSqllog = true;  // a line on standard output before the statement runs
    WithDeadline(kDeadline);
  }

  // The engine with the request's time-out, and the service's router over it.
  void WithDeadline(std::chrono::seconds deadline) {
    auto options = testdb::Options(schema_);
    options.request_timeout = deadline;
    options.read_timeout = std::chrono::seconds(30);  // the deadline, not the read time-out, ends the waits
    UseEngine(db_driver::Engine::Create(options).value());
    ::testing::internal::CaptureStdout();  // the routes' lines
    router_.emplace(routers::InitRouter(Services()).value());
    (void)::testing::internal::GetCapturedStdout();
  }

  // A server on loopback serving the service's router, with the options changed by `tweak`.
  std::unique_ptr<testhttp::RunningServer> Serve(const std::function<void(http::ServerOptions&)>& tweak = {}) {
    auto options = testhttp::RunningServer::Loopback();
    if (tweak) tweak(options);
    return std::make_unique<testhttp::RunningServer>(*router_, options);
  }

  static testhttp::Reply Post(std::uint16_t port, const std::string& path, const std::string& body) {
    testhttp::Client client(port);
    return client.Exchange(
        testhttp::RequestText("POST", path, "Content-Type: application/json\r\ntoken: " + Token() + "\r\n", body));
  }

  std::optional<http::Router> router_;
};

TEST_F(RequestScope, AStatementThatOutlastsTheDeadlineIsCutAtIt) {
  auto server = Serve();
  const auto start = Clock::now();
  auto reply = Post(server->port(), "/authdata/GetDataByName", kSleep);
  const double took = SecondsSince(start);
  EXPECT_EQ(reply.status(), 200u);
  EXPECT_THAT(reply.message.body(), HasSubstr("ran out")) << "not cut at the request's deadline";
  EXPECT_LT(took, std::chrono::duration<double>(kDeadline).count() + kSlack);
  EXPECT_EQ(testdb::StillRunning(schema_, "SELECT SLEEP"), 0) << "the statement runs on at the server";
}

// A request that arrived longer ago than the deadline has no time left for its statements: they
// fail at once, where a deadline counted from the request's first session would wait a whole one.
TEST_F(RequestScope, TheDeadlineCountsFromTheArrival) {
  auto ctx =
      testreq::Request("POST", "/authdata/GetDataByName", {{"Content-Type", "application/json"}, {"token", Token()}});
  ctx.body = kSleep;
  ctx.arrived = Clock::now() - 2 * kDeadline;
  const auto start = Clock::now();
  ::testing::internal::CaptureStdout();
  app::HandleRequest(*router_, ctx);
  (void)::testing::internal::GetCapturedStdout();
  EXPECT_LT(SecondsSince(start), std::chrono::duration<double>(kDeadline).count());
  EXPECT_THAT(testreq::Body(ctx), HasSubstr("ran out"));
}

// Past the request's limit the read is answered as failed, as the handlers answer it; past the
// server's memory for bodies, 503. Either way the request's share of that memory is given back.
TEST_F(RequestScope, RowsPastTheResultBudgetAreRefused) {
  struct Case {
    const char* what;
    std::uint64_t body_memory, result_limit;
    unsigned status;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"past the request's limit", 512 * kMiB, kMiB, 200,
       R"({"code":200,"data":")" + kLimitText + R"(","msg":"fail"})"},
      {"past the server's memory", kMiB, 64 * kMiB, 503, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto server = Serve([&](http::ServerOptions& o) {
      o.body_memory_limit = c.body_memory;
      o.result_limit = c.result_limit;
    });
    auto reply = Post(server->port(), "/authdata/GetDataByName", kMany);
    EXPECT_EQ(reply.status(), c.status);
    EXPECT_EQ(reply.message.body(), c.body);
    EXPECT_EQ(server->body_memory_held(), 0u) << "the request's share was not given back";
  }
  auto server = Serve([](http::ServerOptions& o) { o.result_limit = 64 * kMiB; });
  EXPECT_THAT(Post(server->port(), "/authdata/GetDataByName", kMany).message.body(), HasSubstr("n50000"));
}

// The statement's line is written before it runs, the loggers' lines after the answer is made:
// none of them is on standard output while the statement waits for a locked row, and all are once
// it is answered.
TEST_F(RequestScope, TheConsoleLinesOfARequestAreWrittenTogether) {
  WithDeadline(std::chrono::seconds(30));  // the lock's release, not the deadline, ends the wait
  auto server = Serve();
  testdb::RowLock lock(schema_, "SELECT qty FROM item WHERE name = 'a' FOR UPDATE");
  bool started = false;
  std::string while_waiting, after;
  testhttp::Reply answer;
  {
    testsupport::StdPipe out(STDOUT_FILENO);  // no assertion while it holds standard output
    auto reply =
        std::async(std::launch::async, [&] { return Post(server->port(), "/authdata/GetDataByName", kLocked); });
    started = testdb::StartsRunning(schema_, "SELECT qty FROM item");
    while_waiting = out.Read();
    lock.Release();
    answer = reply.get();
    after = out.Read();
  }
  ASSERT_TRUE(started) << "the statement never ran";
  EXPECT_EQ(while_waiting, "") << "a line of the request came before its end";
  EXPECT_EQ(answer.status(), 200u);
  EXPECT_THAT(answer.message.body(), HasSubstr(R"("list":[{"qty":1}])"));
  EXPECT_THAT(after, HasSubstr("apisql:SELECT qty FROM item WHERE name = 'a' FOR UPDATE\n"));
  EXPECT_THAT(after, HasSubstr("   map["));
  EXPECT_THAT(after, HasSubstr("/authdata/GetDataByName"));
}

}  // namespace
