/*
 * Drives the router with built requests and checks the answer it leaves in the context. Handlers
 * write their own name and the parameters bound to them, while middleware appends a letter to the
 * context value "trace". A body such as "sub name=n1 [gms]" therefore shows which route was taken
 * and which middleware ran before it, in order. The table test shares one router, and the other
 * tests build their own because the order of registration is part of what they check. The last
 * test passes one context through Admit and then Handle.
 */
#include "http/router.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "routers/request.hpp"

using testreq::Body;
using testreq::Header;
using testreq::Request;

namespace {

// Each handler answers what it saw; middleware leaves a mark in the context value "trace".
http::Handler Mark(const std::string& mark) {
  // Returns without calling next(), yet the expected bodies show that the chain goes on; abort()
  // is what stops it. The fallback to "" covers the first mark, when "trace" is not set yet.
  return [mark](http::Context& ctx) { ctx.set("trace", ctx.get("trace").value_or("") + mark); };
}

http::Handler Answer(const std::string& name) {
  return [name](http::Context& ctx) {
    std::string text = name;
    // For GET /a/z this adds " id=z". A rest parameter that matched nothing still appears, as "
    // rest=".
    for (const auto& [k, v] : ctx.params) text += " " + k + "=" + v;
    ctx.text(200, text + " [" + ctx.get("trace").value_or("") + "]");
  };
}

// The /a routes overlap so that static, parameter and deeper parameter routes compete for one
// path. Each Use stands before the routes of its group, since a later one throws.
http::Router TestRouter() {
  http::Router r;
  r.Use(Mark("g"));
  auto root = r.Root();
  root.GET("/", Answer("root"));
  root.GET("/a/b", Answer("static"));
  root.GET("/a/:id", Answer("param"));
  root.GET("/a/:id/c", Answer("param-c"));
  root.GET("/files/*rest", Answer("rest"));
  root.POST("/p/", Answer("post-slash"));
  root.GET("/Case", Answer("case"));
  auto grp = r.Group("/grp");
  grp.Use(Mark("m"));
  grp.GET("/x", Answer("grp"));
  // A nested group takes over its parent's prefix and middleware, so its route is /grp/sub/:name/
  // and its trace reads "gms".
  auto sub = grp.Group("/sub");
  sub.Use(Mark("s"));
  sub.POST("/:name/", Answer("sub"));
  return r;
}

struct Case {
  std::string method, target;
  int status;
  std::string location;  // expected Location header ("" for none)
  std::string body;      // expected body ("" for an empty one)
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the case in a failure
// message; without it the struct would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.method << ' ' << c.target; }

class RouterTable : public ::testing::TestWithParam<Case> {};

TEST_P(RouterTable, Answers) {
  // Built once and shared by the cases. Being const, it also requires that Handle can be called
  // without changing the router's registrations.
  static const http::Router router = TestRouter();
  const Case& c = GetParam();
  // A redirect built from the forwarding headers would show a foreign host or prefix in Location.
  // The table expects plain relative paths such as "/files/", so these headers must have no
  // effect.
  auto ctx = Request(c.method, c.target, {{"X-Forwarded-Host", "evil.example"}, {"X-Forwarded-Prefix", "/evil"}});
  router.Handle(ctx);
  EXPECT_EQ(ctx.response.status, c.status);
  EXPECT_EQ(Header(ctx, "Location"), c.location);
  EXPECT_EQ(Body(ctx), c.body);
  if (c.status == 404) {
    EXPECT_EQ(Header(ctx, "Content-Type"), "text/plain");
  }
  // A redirect runs no middleware at all.
  if (c.status == 301 || c.status == 307) {
    // The global middleware would have stored "trace" here, so an empty map proves that it did not
    // run.
    EXPECT_TRUE(ctx.values.empty());
  }
}

// Some rows mark edges of matching. "*rest" accepts an empty remainder (/files/), but ":id" does
// not (/a/). An escaped slash does not pass as part of one ":id" segment. A GET route does not
// serve HEAD, and a known path with an unregistered method gets 404, not 405. Redirects keep the
// escapes of the target, as in /a/x%20y.
INSTANTIATE_TEST_SUITE_P(
    Routing, RouterTable,
    ::testing::Values(
        Case{"GET", "/", 200, "", "root [g]"}, Case{"GET", "/a/b", 200, "", "static [g]"},
        Case{"GET", "/a/z", 200, "", "param id=z [g]"}, Case{"GET", "/a/z/c", 200, "", "param-c id=z [g]"},
        // the static "b" has no "c" below it: the parameter route takes it
        Case{"GET", "/a/b/c", 200, "", "param-c id=b [g]"}, Case{"GET", "/a/x%2Fy", 404, "", "404 page not found"},
        Case{"GET", "/files/x/y.js", 200, "", "rest rest=x/y.js [g]"},
        Case{"GET", "/files/", 200, "", "rest rest= [g]"}, Case{"GET", "/Case", 200, "", "case [g]"},
        Case{"GET", "/case", 404, "", "404 page not found"}, Case{"GET", "/grp/x", 200, "", "grp [gm]"},
        Case{"POST", "/grp/sub/n1/", 200, "", "sub name=n1 [gms]"},
        // trailing-slash redirects: 301 for GET, 307 otherwise, query kept, relative
        Case{"GET", "/files", 301, "/files/", ""}, Case{"GET", "/a/b/", 301, "/a/b", ""},
        Case{"GET", "/a/b/?q=1&r=%20", 301, "/a/b?q=1&r=%20", ""}, Case{"GET", "/a/x%20y/", 301, "/a/x%20y", ""},
        Case{"POST", "/p", 307, "/p/", ""}, Case{"POST", "/grp/sub/n1?k=v", 307, "/grp/sub/n1/?k=v", ""},
        // unregistered method or path
        Case{"POST", "/a/b", 404, "", "404 page not found"}, Case{"HEAD", "/a/b", 404, "", "404 page not found"},
        Case{"GET", "/nowhere", 404, "", "404 page not found"}, Case{"GET", "/a/", 404, "", "404 page not found"},
        Case{"DELETE", "/p/", 404, "", "404 page not found"}));

// The path lies under the /grp prefix, but without a matching route the group's own middleware
// stays out: the trace is "g", not "gm".
TEST(Router, UnmatchedRequestsRunOnlyTheGlobalChain) {
  auto router = TestRouter();
  auto ctx = Request("GET", "/grp/none");
  router.Handle(ctx);
  EXPECT_EQ(ctx.response.status, 404);
  EXPECT_EQ(ctx.get("trace"), "g");
  EXPECT_EQ(ctx.full_path, "");
}

// The first middleware answers without aborting, so the second still runs and stops the chain. The
// default 404 must not replace the 200 already written.
TEST(Router, MiddlewareThatAnswersKeepsItsAnswerOnUnmatchedRequests) {
  http::Router r;
  r.Use([](http::Context& ctx) { ctx.json(200, "{}"); });
  r.Use([](http::Context& ctx) { ctx.abort(); });
  auto ctx = Request("OPTIONS", "/anything");
  r.Handle(ctx);
  EXPECT_EQ(ctx.response.status, 200);
  EXPECT_EQ(Body(ctx), "{}");
}

// Counterpart of the test above: abort alone does not count as an answer, so the router still
// supplies its 404.
TEST(Router, UnansweredAbortStillAnswers404) {
  http::Router r;
  r.Use([](http::Context& ctx) { ctx.abort(); });
  auto ctx = Request("GET", "/x");
  r.Handle(ctx);
  EXPECT_EQ(ctx.response.status, 404);
  EXPECT_EQ(Body(ctx), "404 page not found");
}

// full_path holds the registered pattern, not the requested path; for an unmatched request it
// stays empty. The handler writes a body as usual, and head_only marks the response as one to send
// without it.
TEST(Router, MatchedRouteSetsFullPathAndHeadOnly) {
  http::Router r;
  r.Root().HEAD("/f/:name", [](http::Context& ctx) { ctx.text(200, "body"); });
  auto ctx = Request("HEAD", "/f/x");
  r.Handle(ctx);
  EXPECT_EQ(ctx.full_path, "/f/:name");
  EXPECT_TRUE(ctx.response.head_only);
}

TEST(Router, RejectsAmbiguousOrLateRegistrations) {
  http::Router r;
  auto root = r.Root();
  root.GET("/a/:id", Answer("x"));
  EXPECT_THROW(root.GET("/a/:id", Answer("again")), std::logic_error);
  // Two names for the parameter at one position clash even though the longer pattern is a
  // different route.
  EXPECT_THROW(root.GET("/a/:other/b", Answer("other name")), std::logic_error);
  EXPECT_THROW(root.GET("/a/*rest/b", Answer("rest not last")), std::logic_error);
  EXPECT_THROW(root.GET("/x/:id/:id", Answer("parameter named twice")), std::logic_error);
  // Rest and ordinary parameters share one set of names within a pattern.
  EXPECT_THROW(root.GET("/y/:id/*id", Answer("rest named as a parameter")), std::logic_error);
  // middleware must come before the routes it guards
  EXPECT_THROW(r.Use(Mark("late")), std::logic_error);
  auto g = r.Group("/g");
  g.GET("/x", Answer("x"));
  EXPECT_THROW(g.Use(Mark("late")), std::logic_error);
}

TEST(Router, ReportsEveryRouteAdded) {
  std::vector<std::string> seen;
  http::Router r;
  r.Use(Mark("g"));
  // The number counts the whole chain, handler included: /grp/x has g, m and the handler, making
  // 3, while /y has g and the handler, making 2. The prefix "/grp/" joined with "/x" yields a
  // single slash.
  r.on_route([&](const std::string& m, const std::string& p, std::size_t n) {
    seen.push_back(m + " " + p + " " + std::to_string(n));
  });
  auto g = r.Group("/grp/");
  g.Use(Mark("m"));
  g.POST("/x", Answer("x"));
  r.Root().GET("/y", Answer("y"));
  EXPECT_EQ(seen, (std::vector<std::string>{"POST /grp/x 3", "GET /y 2"}));
}

}  // namespace

namespace {

// A matched route runs inline only if it was registered with kNever; leaving the argument out
// counts as possibly blocking. What the router answers itself, a redirect or a 404, is inline too,
// even below a group whose routes may block.
TEST(Router, RunsInlineOnlyWhatCannotBlock) {
  http::Router r;
  r.Use(Mark("g"));
  auto root = r.Root();
  root.GET("/static/*file", Answer("static"), http::Blocking::kNever);
  root.GET("/db/:id", Answer("db"));
  auto grp = r.Group("/grp");
  grp.Use(Mark("m"));
  grp.POST("/x", Answer("x"));
  struct Expect {
    std::string method, target;
    bool runs_inline;
  };
  for (const auto& e : std::vector<Expect>{
           {"GET", "/static/app.js", true},
           {"GET", "/static", true},     // the trailing-slash redirect
           {"HEAD", "/static/a", true},  // no HEAD route: the global chain and 404
           {"OPTIONS", "/grp/x", true},
           {"GET", "/nowhere", true},
           {"GET", "/db/1", false},
           {"POST", "/grp/x", false},
           {"POST", "/grp/y", true},
       }) {
    EXPECT_EQ(r.RunsInline(Request(e.method, e.target)), e.runs_inline) << e.method << ' ' << e.target;
  }
}

}  // namespace

namespace {

// Admission on the header: what the server does with the request, and what Handle answers then.
TEST(Router, AdmitsOnTheHeaderAndKeepsRefusedRequestsFromTheirHandler) {
  using Run = http::Admission::Run;
  http::Router r;
  r.Use(Mark("g"));
  auto root = r.Root();
  root.GET("/static/*file", Answer("static"), http::Blocking::kNever);
  root.POST("/db/", Answer("db"));
  root.POST("/up", Answer("up"), http::Blocking::kMay, http::Uploads::kYes);
  auto guarded = r.Group("/g");
  // The guard decides from the header alone, because admission happens before the body is there.
  guarded.Guard([](http::Context& ctx) { return ctx.header("X-Pass") == "yes"; });
  guarded.Use(Mark("m"));
  auto sub = guarded.Group("/sub");  // takes the guard along
  sub.POST("/up", Answer("sub-up"), http::Blocking::kMay, http::Uploads::kYes);
  // The group already has a route, so a guard added now would come too late for it, just as with
  // Use.
  EXPECT_THROW(sub.Guard([](http::Context&) { return true; }), std::logic_error);

  struct Expect {
    std::string method, target;
    bool pass;
    Run run;
    bool upload;
    int status;
    std::string body;
  };
  // kNow stands for the cases that reach no route handler: no route, a redirect, or a refusal by
  // the guard. The refused row also expects upload to be false, although its route was registered
  // with Uploads::kYes.
  for (const auto& e : std::vector<Expect>{
           {"GET", "/static/app.js", false, Run::kInline, false, 200, "static file=app.js [g]"},
           {"POST", "/db/", false, Run::kWorker, false, 200, "db [g]"},
           {"POST", "/up", false, Run::kWorker, true, 200, "up [g]"},
           {"POST", "/nowhere", false, Run::kNow, false, 404, "404 page not found"},
           {"POST", "/db", false, Run::kNow, false, 307, ""},
           {"POST", "/g/sub/up", true, Run::kWorker, true, 200, "sub-up [gm]"},
           // refused, and no middleware answers the refusal: the chain runs, the handler does not
           {"POST", "/g/sub/up", false, Run::kNow, false, 403, ""},
       }) {
    SCOPED_TRACE(e.method + ' ' + e.target + (e.pass ? " with a pass" : ""));
    auto ctx = e.pass ? Request(e.method, e.target, {{"X-Pass", "yes"}}) : Request(e.method, e.target);
    // Handle gets the same context afterwards, so a refusal decided here must still hold there.
    auto admission = r.Admit(ctx);
    EXPECT_EQ(admission.run, e.run);
    EXPECT_EQ(admission.upload, e.upload);
    r.Handle(ctx);
    EXPECT_EQ(ctx.response.status, e.status);
    EXPECT_EQ(Body(ctx), e.body);
    if (e.status == 403) {
      EXPECT_EQ(ctx.get("trace"), "gm");
    }
  }
}

}  // namespace
