/*
 * Checks that reading a JSON body takes the document's estimated memory from a shared budget and
 * gives it back when the result goes out of scope. The first three tests set body, budget and
 * limit directly on a context; the last two go through a running server. A result has refused at
 * 0, at 413 when the request's own limit is passed, or at 503 when the server's budget is. Text
 * that does not parse is not refused but yields a discarded value, so a caller has to look at
 * both.
 */
#include "app/json_body.hpp"

#include <gtest/gtest.h>

#include <string>

#include "http/server_support.hpp"

namespace {

// For n = 2 the array is [{},{}]. Every object costs about three bytes of text but a whole value
// in memory, so the estimate grows much faster than the body.
std::string EmptyObjects(int n) {
  std::string text = "{\"name\":\"x\",\"parammaps\":{\"x\":[";
  for (int i = 0; i < n; ++i) text += i ? ",{}" : "{}";
  return text + "]}}";
}

TEST(JsonBody, HoldsItsEstimateAsLongAsTheDocument) {
  http::BodyBudget budget(64ull << 20);
  http::Context c;
  c.body = R"({"name":"x","parammaps":{"a":[1,2.5,{"b":"<c>"}]}})";
  c.body_budget = &budget;
  {
    auto read = app::ReadJsonBody(c);
    EXPECT_EQ(read.refused, 0u);
    EXPECT_EQ(read.value, nlohmann::json::parse(c.body));
    EXPECT_EQ(read.held(), app::JsonBodyBytes(c.body));
    EXPECT_EQ(budget.used(), read.held());
    auto moved = std::move(read);
    // The move hands the hold over: it is neither counted twice nor released early.
    EXPECT_EQ(budget.used(), moved.held());
  }
  EXPECT_EQ(budget.used(), 0u);
}

TEST(JsonBody, RefusesWhatWouldPassTheLimits) {
  const std::string body = EmptyObjects(1000);
  const std::uint64_t estimate = app::JsonBodyBytes(body);
  // used is what other requests already hold; refused is the expected status, 0 for accepted. The
  // limits sit one byte from the edge: with a budget of estimate + 100 and 101 in use, the
  // estimate is one byte too much.
  struct Case {
    const char* what;
    std::uint64_t budget, used, document_limit;
    unsigned refused;
  } cases[] = {
      {"fits exactly", estimate, 0, estimate, 0},
      {"past the request's limit", 1ull << 30, 0, estimate - 1, 413},
      {"past the server's budget", estimate + 100, 101, 1ull << 30, 503},
      {"both: the request's limit first", estimate - 1, 0, estimate - 1, 413},
  };
  for (const auto& c : cases) {
    http::BodyBudget budget(c.budget);
    ASSERT_TRUE(budget.Take(c.used));
    http::Context ctx;
    ctx.body = body;
    ctx.body_budget = &budget;
    ctx.document_limit = c.document_limit;
    {
      auto read = app::ReadJsonBody(ctx);
      EXPECT_EQ(read.refused, c.refused) << c.what;
      EXPECT_EQ(read.value.is_discarded(), c.refused != 0) << c.what;
      // A refused read takes nothing from the budget, not even for a while after it returns.
      EXPECT_EQ(budget.used(), c.used + (c.refused ? 0 : estimate)) << c.what;
    }
    EXPECT_EQ(budget.used(), c.used) << c.what;
  }
}

// body_budget is left unset here, and reading still works.
TEST(JsonBody, WithoutAServerOnlyTheRequestLimitHolds) {
  http::Context c;
  c.body = EmptyObjects(10);
  EXPECT_EQ(app::ReadJsonBody(c).refused, 0u);
  c.document_limit = app::JsonBodyBytes(c.body) - 1;
  EXPECT_EQ(app::ReadJsonBody(c).refused, 413u);
  // A cut-off body under a wide limit: refused stays 0 and the failure shows in the value alone.
  c.body = "{\"a\":";
  c.document_limit = 1 << 20;
  auto read = app::ReadJsonBody(c);
  EXPECT_EQ(read.refused, 0u);
  EXPECT_TRUE(read.value.is_discarded());
}

// Through the server: a body whose document passes the budget is answered without being parsed,
// the connection goes on, and the budget is back at zero.
TEST(JsonBody, ServerAnswersADocumentPastItsMemory) {
  const std::string large = EmptyObjects(40000);  // about 120 KB of text, megabytes of document
  http::ServerOptions options = testhttp::RunningServer::Loopback();
  options.body_memory_limit = 1 << 20;
  testhttp::RunningServer server(
      [](http::Context& c) {
        auto read = app::ReadJsonBody(c);
        // The return matters, since without it the json answer below would be written as well.
        if (read.refused) return c.status_only(static_cast<int>(read.refused));
        c.json(200, read.value.is_object() ? "\"object\"" : "\"other\"");
      },
      options);
  testhttp::Client client(server.port());
  auto refused = client.Exchange(testhttp::RequestText("POST", "/", "", large));
  EXPECT_EQ(refused.status(), 503u);
  EXPECT_EQ(server.body_memory_held(), 0u);
  // Sent through the same client as the refused request, which shows that the connection was kept.
  auto small = client.Exchange(testhttp::RequestText("POST", "/", "", EmptyObjects(3)));
  EXPECT_EQ(small.status(), 200u);
  EXPECT_EQ(small.message.body(), "\"object\"");
  EXPECT_EQ(server.body_memory_held(), 0u);
}

TEST(JsonBody, ServerAnswersADocumentPastTheRequestLimit) {
  http::ServerOptions options = testhttp::RunningServer::Loopback();
  options.document_limit = 1 << 20;
  testhttp::RunningServer server(
      [](http::Context& c) {
        auto read = app::ReadJsonBody(c);
        c.status_only(read.refused ? static_cast<int>(read.refused) : 200);
      },
      options);
  testhttp::Client client(server.port());
  // The same body as in the test above, but here the request's limit is lowered and the status is
  // 413 instead of 503.
  EXPECT_EQ(client.Exchange(testhttp::RequestText("POST", "/", "", EmptyObjects(40000))).status(), 413u);
  EXPECT_EQ(server.body_memory_held(), 0u);
}

}  // namespace
