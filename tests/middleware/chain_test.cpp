// The global chain: cross-origin headers and the OPTIONS answer, the two loggers, recovery.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "routers/request.hpp"
#include "routers/router.hpp"
#include "setting/setting.hpp"
#include "support/services.hpp"

using testreq::Body;
using testreq::Header;
using testreq::Request;

namespace {

// Compared character for character, so the uneven spacing inside the header lists, such as the two
// blanks before Token, is part of what is expected.
const std::vector<std::pair<std::string, std::string>> kCorsHeaders = {
    {"Access-Control-Allow-Origin", "*"},
    {"Access-Control-Allow-Methods", "POST, GET, OPTIONS, PUT, DELETE, UPDATE"},
    {"Access-Control-Allow-Headers",
     "Authorization, Content-Length, X-CSRF-Token, id,  Token, name, optname, thumbnail, session, X_Requested_With, "
     "Accept, Origin, Host, Connection, Accept-Encoding, Accept-Language,DNT, X-CustomHeader, Keep-Alive, User-Agent, "
     "X-Requested-With, If-Modified-Since, Cache-Control, Content-Type, Pragma"},
    {"Access-Control-Expose-Headers",
     "Content-Length, Access-Control-Allow-Origin, Access-Control-Allow-Headers, Cache-Control, Content-Language, "
     "Content-Type, Expires, Last-Modified, Pragma, FooBar"},
    {"Access-Control-Max-Age", "172800"},
    {"Access-Control-Allow-Credentials", "false"},
};

// One request and the answer expected for it. The origin flag does double duty: it adds the Origin
// header to the request and decides whether the cross-origin headers are expected in the answer.
struct CorsCase {
  std::string method, target;
  bool origin;
  int status;
  std::string content_type, body;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CorsCase. A failing row is then named by its request instead of a byte dump.
void PrintTo(const CorsCase& c, std::ostream* os) {
  *os << c.method << ' ' << c.target << (c.origin ? " with Origin" : "");
}

// Prepares settings with neither a serial port nor the no-auth mode. The 404 rows for /comm, /cps
// and /data depend on these values, so changing one here changes which answers the table should
// hold.
class ServiceRouter : public ::testing::TestWithParam<CorsCase> {
 protected:
  setting::Loaded settings_;  // handed to the services
  // Runs before each row's test body, which builds its own router from these settings, so no row
  // sees state left in another's router.
  void SetUp() override {
    settings_.server.RunMode = "test";
    settings_.server.NoAuth = 0;
    settings_.comm.PortName = "";
    settings_.current_path = ::testing::TempDir();
  }
};

TEST_P(ServiceRouter, AnswersWithCorsHeadersWhenAnOriginCame) {
  const auto& c = GetParam();
  // A failed InitRouter makes value() throw, which GoogleTest reports as a failure of this row.
  auto router = routers::InitRouter(testsvc::Services(settings_)).value();
  auto ctx = c.origin ? Request(c.method, c.target, {{"Origin", "http://front.example"}}) : Request(c.method, c.target);
  // Keeps what handling the request prints out of the test output. GoogleTest allows one stdout
  // capture at a time, so it has to be ended before the next row starts its own.
  testing::internal::CaptureStdout();
  router.Handle(ctx);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ctx.response.status, c.status);
  EXPECT_EQ(Header(ctx, "Content-Type"), c.content_type);
  EXPECT_EQ(Body(ctx), c.body);
  // Without an Origin every one of these headers must read as empty, so the loop checks their
  // absence as well as their values.
  for (const auto& [name, value] : kCorsHeaders) EXPECT_EQ(Header(ctx, name), c.origin ? value : "") << name;
  // This is a value kept in the request context, not the response header checked above: a 404 sent
  // as text/plain still leaves application/json here when an Origin came.
  EXPECT_EQ(ctx.get("content-type"), c.origin ? std::optional<std::string>("application/json") : std::nullopt);
}

// The answer is a JSON string, so the quotation marks belong to the body.
const std::string kOptions = "\"Options Request!\"";
const std::string kJson = "application/json; charset=utf-8";

INSTANTIATE_TEST_SUITE_P(Table, ServiceRouter,
                         ::testing::Values(
                             // OPTIONS is answered on any path without a token, Origin or not
                             CorsCase{"OPTIONS", "/authdata/GetDataByName", true, 200, kJson, kOptions},
                             CorsCase{"OPTIONS", "/thi/GetDataByName", false, 200, kJson, kOptions},
                             CorsCase{"OPTIONS", "/nowhere/at/all", false, 200, kJson, kOptions},
                             CorsCase{"GET", "/authdata/GetDataByName", true, 404, "text/plain", "404 page not found"},
                             // a picture is GET only under /data: under /authdata no route, so no token check
                             CorsCase{"GET", "/authdata/getoriginimage/p.png", false, 404, "text/plain",
                                      "404 page not found"},
                             CorsCase{"POST", "/nowhere", false, 404, "text/plain", "404 page not found"},
                             // no serial port, no no-auth mode: those groups answer nothing
                             CorsCase{"GET", "/comm/1/2/3/", false, 404, "text/plain", "404 page not found"},
                             CorsCase{"POST", "/cps/1/10", false, 404, "text/plain", "404 page not found"},
                             CorsCase{"POST", "/data/GetDataByName", true, 404, "text/plain", "404 page not found"},
                             CorsCase{"GET", "/swagger/other", true, 404, "text/plain", "404 page not found"}));

// A path lacking its trailing slash is answered with a 301 that keeps the query: /static?v=1
// becomes /static/?v=1. The request carries an Origin, so the empty cross-origin header shows that
// the middleware did not run for it.
TEST(ServiceRouterRedirect, SkipsTheChain) {
  setting::Loaded settings_;
  settings_.server.RunMode = "test";
  settings_.current_path = ::testing::TempDir();
  auto router = routers::InitRouter(testsvc::Services(settings_)).value();
  auto ctx = Request("GET", "/static?v=1", {{"Origin", "http://front.example"}});
  router.Handle(ctx);
  EXPECT_EQ(ctx.response.status, 301);
  EXPECT_EQ(Header(ctx, "Location"), "/static/?v=1");
  EXPECT_EQ(Header(ctx, "Access-Control-Allow-Origin"), "");
}

// A router with the given chain in front of a few routes.
http::Router ChainRouter(std::vector<http::Handler> chain) {
  http::Router r;
  // The vector is taken by value, so the handlers can be moved out of it. They are added in the
  // given order, the first one outermost.
  for (auto& h : chain) r.Use(std::move(h));
  auto root = r.Root();
  // Leaves a context value behind for the request logger's test to find.
  root.GET("/user", [](http::Context& ctx) {
    ctx.set("jwt_username", "alice");
    ctx.text(200, "ok");
  });
  root.GET("/throw", [](http::Context&) { throw std::runtime_error("boom"); });
  // An int is no std::exception, so recovery has to catch more than that type to handle this
  // route.
  root.GET("/throw-int", [](http::Context&) { throw 42; });
  // Throws after the response has been written, which lets a test check that recovery keeps the
  // status and body already there.
  root.GET("/partial", [](http::Context& ctx) {
    ctx.text(200, "half");
    throw std::runtime_error("late");
  });
  return r;
}

// The logger stands in front of Cors, yet its line must hold the content-type that Cors sets and
// the jwt_username that the route sets. That works only if the line is written after the rest of
// the chain returns. The second request has no Origin and no route, so its map is empty.
TEST(RequestLogger, WritesTheContextValuesAfterTheChain) {
  std::vector<std::string> lines;
  auto r =
      ChainRouter({middleware::RequestLogger([&](std::string_view l) { lines.emplace_back(l); }), middleware::Cors()});
  auto with_values = Request("GET", "/user", {{"Origin", "x"}});
  r.Handle(with_values);
  auto without = Request("GET", "/nowhere");
  r.Handle(without);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"   map[content-type:application/json jwt_username:alice] \n", "   map[] \n"}));
}

TEST(AccessLogger, WritesStatusClientMethodAndEscapedPath) {
  std::vector<std::string> lines;
  auto r = ChainRouter({middleware::AccessLogger([&](std::string_view l) { lines.emplace_back(l); })});
  // The %0A decodes to a line feed, which written raw would split the entry and let a request
  // forge a log line. The forwarded header names two addresses, of which the first is expected as
  // the client.
  auto ctx = Request("GET", "/nowhere%0Aforged?q=1", {{"X-Forwarded-For", "203.0.113.9, 10.0.0.1"}});
  r.Handle(ctx);
  ASSERT_EQ(lines.size(), 1u);
  const std::string& line = lines[0];
  EXPECT_NE(line.find(" | 404 | "), std::string::npos) << line;
  EXPECT_NE(line.find("203.0.113.9 | GET "), std::string::npos) << line;
  EXPECT_NE(line.find("\"/nowhere\\x0aforged?q=1\"\n"), std::string::npos) << line;
  // The first line feed found must be the last character, so one request gives exactly one line.
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
}

// Sends four requests through one router, so each also shows that the failures before it did no
// lasting harm.
TEST(Recovery, AnswersAFailureWith500AndGoesOn) {
  std::vector<std::string> failures;
  std::vector<std::string> access;
  // The access logger comes first so that it wraps recovery: it gets control back normally after a
  // throw and sees the status recovery has set.
  auto r = ChainRouter({middleware::AccessLogger([&](std::string_view l) { access.emplace_back(l); }),
                        middleware::Recovery([&](std::string_view l) { failures.emplace_back(l); })});
  // The failure field is a piece of text the recovery line must contain; empty means that no line
  // may be written.
  struct Expect {
    std::string target;
    int status;
    std::string body, failure;
  };
  for (const auto& e : std::vector<Expect>{{"/throw", 500, "", "boom"},
                                           {"/throw-int", 500, "", "int"},
                                           {"/partial", 200, "half", "late"},
                                           {"/user", 200, "ok", ""}}) {
    // Only the failures are cleared per request. The access lines pile up, which is why four are
    // expected after the loop.
    failures.clear();
    auto ctx = Request("GET", e.target);
    ASSERT_NO_THROW(r.Handle(ctx)) << e.target;
    EXPECT_EQ(ctx.response.status, e.status) << e.target;
    EXPECT_EQ(Body(ctx), e.body) << e.target;
    if (e.failure.empty()) {
      EXPECT_TRUE(failures.empty()) << e.target;
    } else {
      ASSERT_EQ(failures.size(), 1u) << e.target;
      EXPECT_NE(failures[0].find(e.failure), std::string::npos) << failures[0];
      // The line has to name the request as well as the error, so a failure can be traced to its
      // route.
      EXPECT_NE(failures[0].find(e.target), std::string::npos) << failures[0];
    }
  }
  // the access logger in front of recovery still saw every request and its final status
  ASSERT_EQ(access.size(), 4u);
  EXPECT_NE(access[0].find(" | 500 | "), std::string::npos) << access[0];
}

// The chain is a counting middleware, recovery, a middleware that throws, then the route. The
// throw must skip the route but unwind no further than recovery, so the counter in front still
// reaches 1.
TEST(Recovery, NothingAfterTheFailureRuns) {
  int after = 0;
  http::Router r;
  r.Use([&](http::Context& ctx) {
    ctx.next();
    ++after;  // middleware in front still finishes
  });
  r.Use(middleware::Recovery([](std::string_view) {}));
  r.Use([](http::Context&) { throw std::runtime_error("early"); });
  bool handler_ran = false;
  r.Root().GET("/x", [&](http::Context&) { handler_ran = true; });
  auto ctx = Request("GET", "/x");
  r.Handle(ctx);
  EXPECT_EQ(ctx.response.status, 500);
  EXPECT_FALSE(handler_ran);
  EXPECT_EQ(after, 1);
}

}  // namespace
