// What the database returns, charged to the server's memory for bodies and bounded per request:
// reads and statement trees through the service's router with small limits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/request_scope.hpp"
#include "data_api/data_api_fixture.hpp"
#include "http/body_budget.hpp"
#include "setting/megabytes.hpp"

namespace {

using data_api_test::DataApiTest;

using setting::kMiB;
// Runs reads and statement trees over a 50 000 row table with two bounds set: a limit for the
// single request and a budget shared by the server. Charged sets both on a request, handles it and
// checks that the budget is back at zero. Passing the request's own limit is answered as an
// ordinary failure with status 200, whereas exhausting the budget gives 503 with an empty body.
// Either way, a tree that had already written must leave no row.
const std::string kLimitText = "查询结果超过单个请求的内存上限 ResultMemoryLimit（1 MB）";
// The text names 1 MB, so it fits only requests whose limit is kMiB.
const std::string kPastLimit = R"({"code":200,"data":")" + kLimitText + R"(","msg":"fail"})";

// 50 000 rows: about 1.4 MB of answer text, several times that as row objects.
const std::vector<std::string> kManyRows = {
    "CREATE TABLE many (id INT PRIMARY KEY, name VARCHAR(20))",
    "CREATE TABLE digit (d INT)",
    "INSERT INTO digit VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)",
    "INSERT INTO many SELECT n, CONCAT('n', n) FROM (SELECT 1 + a.d + 10 * b.d + 100 * c.d + 1000 * e.d"
    " + 10000 * f.d AS n FROM digit a, digit b, digit c, digit e, digit f) s WHERE n <= 50000",
    "INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES"
    " ('getMany', 'SELECT id, name FROM many ORDER BY id', '', 1)",
};

class ResultMemoryTest : public DataApiTest {
 protected:
  void SetUp() override {
    DataApiTest::SetUp();
    // Five digits give n from 1 to 100 000, of which the condition keeps the first 50 000.
    testdb::Run(schema_, kManyRows);
  }

  // Posts as the server does: the body budget and the request's limit set, handled in the
  // request's scope.
  http::Context Charged(const std::string& path, const std::string& body, std::uint64_t budget, std::uint64_t limit) {
    // Lives only for this call, so the context's pointer to it is cleared before the context is
    // returned.
    http::BodyBudget memory(budget);
    auto router = routers::InitRouter(Services()).value();
    auto ctx = testreq::Request("POST", path, {{"Content-Type", "application/json"}, {"token", Token()}});
    ctx.body = body;
    ctx.body_budget = &memory;
    ctx.result_limit = limit;
    ::testing::internal::CaptureStdout();
    app::HandleRequest(router, ctx);
    console_ = ::testing::internal::GetCapturedStdout();
    // Checked after refused requests too, so a failure halfway through a result must also give
    // back what it had charged.
    EXPECT_EQ(memory.used(), 0u) << "the request's share was not given back";
    ctx.body_budget = nullptr;
    return ctx;
  }
};

struct Road {
  const char* what;
  std::string path, body;
};

// Tests pick entries by position: 0 is the plain read, 2 the column lists and the last one the
// tree node. New entries belong between those without shifting them.
const std::vector<Road> kRoads = {
    {"map text", "/authdata/GetDataByName", R"({"name":"getMany","pagecount":0})"},
    {"map text, paged", "/authdata/GetDataByName", R"({"name":"getMany","offset":1,"pagecount":50000})"},
    {"column lists", "/authdata/GetDataByName",
     R"({"name":"getMany","offset":1,"pagecount":50000,"returntype":"list"})"},
    {"value lists", "/authdata/GetDataByName",
     R"({"name":"getMany","offset":1,"pagecount":50000,"returntype":"listlist"})"},
    {"map tree", "/authdata/GetDataByNames", R"([{"name":"getMany","pagecount":0}])"},
    {"tree node", "/authdata/ExecDataByConfig",
     R"({"common":{"returnmap":1},"data":[{"name":"getMany","type":"sm"}]})"},
};

TEST_F(ResultMemoryTest, EveryRoadFailsPastTheRequestsLimitAndPassesUnderIt) {
  for (const auto& road : kRoads) {
    SCOPED_TRACE(road.what);
    // With 512 MiB of budget, only the request's limit of 1 MiB can be what stops it.
    auto refused = Charged(road.path, road.body, 512 * kMiB, kMiB);
    EXPECT_EQ(refused.response.status, 200);
    EXPECT_THAT(testreq::Body(refused), ::testing::HasSubstr(kLimitText));
    auto passed = Charged(road.path, road.body, 512 * kMiB, 64 * kMiB);
    // The rows are ordered by id, so n50000 is the last one and its presence shows that the result
    // was not cut short.
    EXPECT_THAT(testreq::Body(passed), ::testing::HasSubstr("n50000"));
    EXPECT_EQ(testreq::Body(passed), Answer(road.path, road.body)) << "the charge changed the answer";
  }
}

TEST_F(ResultMemoryTest, ReadAndTreeAnswerTheLimitAsTheirFailure) {
  EXPECT_EQ(testreq::Body(Charged("/authdata/GetDataByName", kRoads[0].body, 512 * kMiB, kMiB)), kPastLimit);
  EXPECT_EQ(testreq::Body(Charged("/authdata/ExecDataByConfig", kRoads.back().body, 512 * kMiB, kMiB)), kPastLimit);
}

// The insert went to the database before the read failed on the bound: it is rolled back.
TEST_F(ResultMemoryTest, AWriteTreeWhoseReadPassesTheLimitCommitsNothing) {
  // The large read sits between two inserts: zz has already run when it fails, and zy comes after
  // it. The count must stay at the fixture's five rows.
  const std::string tree = R"({"data":[{"name":"addItem","type":"e","parammaps":{"name":"zz","qty":1}},
      {"name":"getMany","type":"sm"},{"name":"addItem","type":"e","parammaps":{"name":"zy","qty":2}}]})";
  EXPECT_EQ(testreq::Body(Charged("/authdata/ExecDataByConfig", tree, 512 * kMiB, kMiB)), kPastLimit);
  EXPECT_EQ(Column("SELECT COUNT(*) FROM item"), std::vector<std::string>{"5"});
}

TEST_F(ResultMemoryTest, PastTheFreeBudgetTheRequestIsAnswered503) {
  const std::string tree = R"({"data":[{"name":"addItem","type":"e","parammaps":{"name":"zz","qty":1}},
      {"name":"getMany","type":"sm"}]})";
  for (const auto& [path, body] :
       std::vector<std::pair<std::string, std::string>>{{"/authdata/GetDataByName", kRoads[0].body},
                                                        {"/authdata/GetDataByName", kRoads[2].body},
                                                        {"/authdata/ExecDataByConfig", tree}}) {
    SCOPED_TRACE(body);
    // The bounds are swapped here: 1 MiB of budget runs out long before the request's limit of 64
    // MiB.
    auto refused = Charged(path, body, kMiB, 64 * kMiB);
    EXPECT_EQ(refused.response.status, 503);
    EXPECT_EQ(testreq::Body(refused), "");
  }
  // The tree inserted zz before its read ran out of budget, so five rows show that this way of
  // failing rolls back too.
  EXPECT_EQ(Column("SELECT COUNT(*) FROM item"), std::vector<std::string>{"5"});
}

}  // namespace
