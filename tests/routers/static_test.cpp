// The static mounts below a temporary installation folder; a served folder replaced at run time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "http/http_date.hpp"
#include "http/static_files.hpp"
#include "routers/request.hpp"
#include "routers/router.hpp"
#include "setting/setup.hpp"
#include "support/services.hpp"

using testreq::Body;
using testreq::Header;
using testreq::Request;
namespace fs = std::filesystem;

namespace {

// One folder tree and one router serve the whole suite. They are built once before the first test,
// and the tests only send requests and read the tree, so they can run in any order. A test that
// changed a file here would change what the others see.
class StaticMounts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes that run side by side out of each other's folder. The
    // folder is removed first because an ended run with the same id may have left one behind.
    top_ = fs::path(::testing::TempDir()) / ("static_mounts_" + std::to_string(::getpid()));
    fs::remove_all(top_);
    base_ = top_ / "install";
    Write("dist/index.html", "<html></html>");
    Write("dist/favicon.ico", "icon");
    Write("dist/static/app.js", "console.log(1);");  // 15 bytes
    Write("dist/static/style.css", "body{}");
    Write("dist/static/Photo.PNG", "png");
    fs::create_directories(base_ / "dist/static/sub");
    Write("dist/datas/a.json", "{}");
    Write("data/myMap.json", "{\"map\":1}");
    Write("uploads/file/doc.pdf", "%PDF");
    Write("uploads/x.png", "png");
    Write("uploads/mailreport/cost.xlsx", "xlsx");
    Write("uploads/Downloadmailreport/cost.xlsx", "xlsx");
    Write("secret.txt", "inside the installation, outside every mount");
    // The path folds to top_/outside.txt, beside the install folder but still below top_, so the
    // teardown removes it too.
    Write("../outside.txt", "outside the installation");
    // A relative link is read from the folder that holds it: dist/static/../../secret.txt is
    // install/secret.txt, a real file outside the mount.
    fs::create_symlink("../../secret.txt", base_ / "dist/static/link-out");
    fs::create_symlink("app.js", base_ / "dist/static/link-in");
    // The absolute links come as a pair, one ending inside the mount and one outside, so that the
    // place a link leads to decides and not the way it is written.
    fs::create_symlink(base_ / "dist/static/app.js", base_ / "dist/static/link-abs");
    fs::create_symlink(base_ / "secret.txt", base_ / "dist/static/link-abs-out");
    // This gives the refused report folder a second name, which a check of the requested path
    // alone would let through.
    fs::create_symlink("mailreport", base_ / "uploads/reports");
    settings_.server.RunMode = "test";
    settings_.server.NoAuth = 0;
    settings_.current_path = base_.string() + "/";
    // The router is built last, once the files and the settings it depends on are in place. The
    // suite owns it through the raw pointer and deletes it in TearDownTestSuite.
    router_ = new http::Router(routers::InitRouter(testsvc::Services(settings_)).value());
  }
  static void TearDownTestSuite() {
    delete router_;
    fs::remove_all(top_);
  }

  static void Write(const std::string& rel, const std::string& content) {
    // The ".." is folded in the text, before the disk is touched, so the parent folder can be
    // created even when base_ does not exist yet.
    fs::path p = (base_ / rel).lexically_normal();
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }

  // Answers the request, its access line kept off the test output.
  static http::Context Get(std::string method, std::string target,
                           std::initializer_list<std::pair<std::string, std::string>> headers = {}) {
    auto ctx = Request(std::move(method), std::move(target), headers);
    // The test framework allows one capture of standard output at a time, so Get must not be
    // called while a test has its own capture open.
    testing::internal::CaptureStdout();
    router_->Handle(ctx);
    testing::internal::GetCapturedStdout();
    return ctx;
  }

  // Null when the body is something other than a file span. The pointer leads into ctx, so the
  // context must be a named variable that outlives it.
  static const http::FileSpan* Span(const http::Context& ctx) {
    return std::get_if<http::FileSpan>(&ctx.response.body);
  }

  static inline fs::path top_, base_;
  static inline setting::Loaded settings_;  // handed to the services of the suite's router
  static inline http::Router* router_ = nullptr;
};

TEST_F(StaticMounts, ServesEachMountWithItsType) {
  struct Expect {
    std::string target, file, type;
  };
  // In the last rows "%2e%2e" decodes to "..", which has nothing to climb to at the root of the
  // mount and is dropped, leaving app.js. The link rows expect the type of the target, since the
  // link names have no extension, and Photo.PNG shows that the case of an extension does not
  // matter.
  for (const auto& e : std::vector<Expect>{
           {"/", "dist/index.html", "text/html; charset=utf-8"},
           {"/favicon.ico", "dist/favicon.ico", "image/x-icon"},
           {"/myMap.json", "data/myMap.json", "application/json"},
           {"/static/app.js", "dist/static/app.js", "text/javascript; charset=utf-8"},
           {"/static/style.css", "dist/static/style.css", "text/css; charset=utf-8"},
           {"/static/Photo.PNG", "dist/static/Photo.PNG", "image/png"},
           {"/static/link-in", "dist/static/app.js", "text/javascript; charset=utf-8"},
           {"/static/link-abs", "dist/static/app.js", "text/javascript; charset=utf-8"},
           {"/datas/a.json", "dist/datas/a.json", "application/json"},
           {"/file/doc.pdf", "uploads/file/doc.pdf", "application/pdf"},
           {"/uploads/file/doc.pdf", "uploads/file/doc.pdf", "application/pdf"},
           {"/uploads/x.png", "uploads/x.png", "image/png"},
           // dot segments are cleaned and never climb above the mount
           {"/static/%2e%2e/app.js", "dist/static/app.js", "text/javascript; charset=utf-8"},
           {"/static/./sub/../app.js", "dist/static/app.js", "text/javascript; charset=utf-8"},
       }) {
    auto ctx = Get("GET", e.target);
    // This must stop the test, because a refused request has no file span for the checks below.
    ASSERT_EQ(ctx.response.status, 200) << e.target;
    EXPECT_EQ(Header(ctx, "Content-Type"), e.type) << e.target;
    const auto* span = Span(ctx);
    ASSERT_NE(span, nullptr) << e.target;
    // The span names the resolved file, so /static/link-in is expected to give the path of app.js.
    EXPECT_EQ(span->path, fs::canonical(base_ / e.file)) << e.target;
    EXPECT_EQ(span->offset, 0u);
    EXPECT_EQ(span->length, fs::file_size(base_ / e.file)) << e.target;
    EXPECT_EQ(Header(ctx, "Content-Length"), std::to_string(span->length)) << e.target;
    EXPECT_EQ(Header(ctx, "Last-Modified"), http::FormatHttpDate(std::chrono::system_clock::to_time_t(
                                                std::chrono::file_clock::to_sys(fs::last_write_time(base_ / e.file)))))
        << e.target;
  }
}

TEST_F(StaticMounts, RefusesWhatIsMissingOrOutsideTheMount) {
  // The climbing targets lead to files that exist, so a climb that worked would answer 200 instead
  // of 404. "%252e" decodes once to the plain text "%2e" and must not be decoded again, while
  // "%6dailreport" decodes to mailreport and must be refused under that name. The "%00" row guards
  // against a path cut off at the zero byte, which would serve app.js.
  for (const std::string target :
       {"/static/missing.js", "/static/sub", "/static/", "/uploads/",
        // climbing out, plain and encoded
        "/static/../../secret.txt", "/static/%2e%2e/%2e%2e/secret.txt", "/static/..%2f..%2fsecret.txt",
        "/static/%2E%2E%2F%2E%2E%2Fsecret.txt", "/static/%252e%252e/%252e%252e/secret.txt",
        "/uploads/../../outside.txt", "/file/..%2f..%2f..%2foutside.txt", "/static/link-out", "/static/link-abs-out",
        "/static/app.js%00.png",
        // the report folders are not served
        "/uploads/mailreport/cost.xlsx", "/uploads/Downloadmailreport/cost.xlsx", "/uploads/./mailreport/cost.xlsx",
        "/uploads/file/../mailreport/cost.xlsx", "/uploads/%6dailreport/cost.xlsx", "/uploads/reports/cost.xlsx",
        "/uploads/mailreport/"}) {
    auto ctx = Get("GET", target);
    EXPECT_EQ(ctx.response.status, 404) << target;
    // The empty body tells this refusal from the router's own answer for an unknown route, which
    // carries a text.
    EXPECT_EQ(Body(ctx), "") << target;
  }
}

TEST_F(StaticMounts, AnswersOnlyGetAndHead) {
  auto head = Get("HEAD", "/static/app.js");
  EXPECT_EQ(head.response.status, 200);
  EXPECT_TRUE(head.response.head_only);
  EXPECT_EQ(Header(head, "Content-Length"), "15");
  auto post = Get("POST", "/static/app.js");
  EXPECT_EQ(post.response.status, 404);
  EXPECT_EQ(Body(post), "404 page not found");
  // The redirect only adds the slash. Its target, the folder itself, is still answered with 404.
  auto redirect = Get("GET", "/static");
  EXPECT_EQ(redirect.response.status, 301);
  EXPECT_EQ(Header(redirect, "Location"), "/static/");
}

TEST_F(StaticMounts, AnswersNotModifiedSinceTheFileTime) {
  auto first = Get("GET", "/static/app.js");
  std::string modified = Header(first, "Last-Modified");
  auto t = http::ParseHttpDate(modified);
  ASSERT_TRUE(t) << modified;
  struct Expect {
    std::string since;
    int status;
  };
  // The date of the file itself and a later one mean unchanged, one second earlier means changed,
  // and a date that cannot be read counts as no condition at all.
  for (const auto& e : std::vector<Expect>{{modified, 304},
                                           {http::FormatHttpDate(*t + 3600), 304},
                                           {http::FormatHttpDate(*t - 1), 200},
                                           {"not a date", 200}}) {
    auto ctx = Get("GET", "/static/app.js", {{"If-Modified-Since", e.since}});
    EXPECT_EQ(ctx.response.status, e.status) << e.since;
    if (e.status == 304) {
      EXPECT_EQ(Body(ctx), "");
      EXPECT_EQ(Header(ctx, "Content-Type"), "");
    }
  }
}

TEST_F(StaticMounts, AnswersOneByteRange) {
  struct Expect {
    std::string range;
    int status;
    std::uint64_t offset, length;
    std::string content_range;
  };
  // app.js has 15 bytes
  for (const auto& e : std::vector<Expect>{
           {"bytes=0-3", 206, 0, 4, "bytes 0-3/15"},
           {"bytes=10-", 206, 10, 5, "bytes 10-14/15"},
           {"bytes=-4", 206, 11, 4, "bytes 11-14/15"},
           {"bytes=-100", 206, 0, 15, "bytes 0-14/15"},
           {"bytes=5-100", 206, 5, 10, "bytes 5-14/15"},
           {"bytes=15-", 416, 0, 0, "bytes */15"},
           {"bytes=-0", 416, 0, 0, "bytes */15"},
           // several ranges, other units and nonsense are ignored: the whole file
           {"bytes=0-1,4-5", 200, 0, 15, ""},
           {"items=0-1", 200, 0, 15, ""},
           {"bytes=4-2", 200, 0, 15, ""},
           {"bytes=x-", 200, 0, 15, ""},
       }) {
    auto ctx = Get("GET", "/static/app.js", {{"Range", e.range}});
    EXPECT_EQ(ctx.response.status, e.status) << e.range;
    EXPECT_EQ(Header(ctx, "Content-Range"), e.content_range) << e.range;
    // An unsatisfiable range has no file span, so the row ends before the span is looked at.
    if (e.status == 416) {
      EXPECT_EQ(Body(ctx), "") << e.range;
      continue;
    }
    const auto* span = Span(ctx);
    ASSERT_NE(span, nullptr) << e.range;
    EXPECT_EQ(span->offset, e.offset) << e.range;
    EXPECT_EQ(span->length, e.length) << e.range;
    EXPECT_EQ(Header(ctx, "Content-Length"), std::to_string(e.length)) << e.range;
  }
}

TEST(HttpDate, FormatsAndReadsTheThreeForms) {
  EXPECT_EQ(http::FormatHttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  // The same moment is written in the three forms HTTP accepts: the current one, the older one
  // with a two-digit year, where 94 is read as 1994, and the C library's form, which pads the day
  // with a space.
  for (const char* text :
       {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"}) {
    EXPECT_EQ(http::ParseHttpDate(text), std::optional<std::time_t>(784111777)) << text;
  }
  EXPECT_EQ(http::ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT trailing"), std::nullopt);
}

}  // namespace

namespace {

// A folder that is replaced while served: the files of the folder now at its path are served.
TEST(ServeFolder, FollowsAFolderReplacedWhileServing) {
  fs::path top = fs::path(::testing::TempDir()) / ("serve_folder_" + std::to_string(::getpid()));
  fs::remove_all(top);
  fs::create_directories(top / "site");
  std::ofstream(top / "site/a.txt") << "old";
  std::ofstream(top / "site/only-old.txt") << "x";
  auto serve = http::ServeFolder(top / "site", "filepath");
  // The handler is called without a router, so the path parameter is filled in by hand, under the
  // name given to ServeFolder. The same handler answers before and after the replacement.
  auto get = [&](const std::string& name) {
    auto ctx = Request("GET", "/" + name);
    ctx.params["filepath"] = name;
    serve(ctx);
    return ctx;
  };
  // Both files are fetched before the swap, so that anything the handler keeps from the old folder
  // is already in place.
  ASSERT_EQ(get("a.txt").response.status, 200);
  ASSERT_EQ(get("only-old.txt").response.status, 200);

  // A renamed folder stays alive, so a handler holding on to it would go on serving "old" with 3
  // bytes and only-old.txt. The length 5 and the 404 below rule that out.
  fs::rename(top / "site", top / "site-before");
  fs::create_directories(top / "site");
  std::ofstream(top / "site/a.txt") << "newer";
  auto ctx = get("a.txt");
  ASSERT_EQ(ctx.response.status, 200);
  EXPECT_EQ(Header(ctx, "Content-Length"), "5");
  EXPECT_EQ(std::get<http::FileSpan>(ctx.response.body).path, fs::canonical(top / "site/a.txt"));
  EXPECT_EQ(get("only-old.txt").response.status, 404);

  std::ofstream(top / "site/added.txt") << "added";
  EXPECT_EQ(get("added.txt").response.status, 200);
  fs::remove_all(top);
}

}  // namespace
