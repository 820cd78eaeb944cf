// Files kept in memory by the static handlers: every answer gives the file as it is now, whatever
// changed since it was kept.
#include "http/static_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "clocks/clock.hpp"
#include "routers/request.hpp"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Rewrites an existing file in place, so it stays the same inode, unlike a rename over it. The
// stream is closed when this returns, so a request made next sees the whole content.
void Write(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
}

// Uses lstat, so for a symbolic link this is the link's own change time and not its target's.
timespec ChangeTime(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_ctim;
}

// Returns once the file system's clock has moved past the change time of `p`: a change made then
// gives the file other times (the code must not rely on that within one tick, see NotKeptWhileFresh).
void AfterTick(const fs::path& p) {
  // The probe sits in the same folder so that its times come from the same file system. It is
  // rewritten until its change time differs from that of `p`.
  auto before = ChangeTime(p);
  fs::path probe = p.parent_path() / ".tick";
  for (;;) {
    Write(probe, "x");
    auto now = ChangeTime(probe);
    if (now.tv_sec != before.tv_sec || now.tv_nsec != before.tv_nsec) break;
  }
  fs::remove(probe);
}

// Null when the body is a plain string and not a span of a file.
const http::FileSpan* Span(const http::Context& ctx) { return std::get_if<http::FileSpan>(&ctx.response.body); }

// The bytes the answer sends.
std::string Bytes(const http::Context& ctx) {
  // Covers the three forms an answer takes here: a string in the response, a span of content held
  // in memory, and a span to be read from the file. The offset and length apply to both kinds of
  // span, so a range answer gives just its part.
  const auto* span = Span(ctx);
  if (!span) return std::get<std::string>(ctx.response.body);
  if (span->content) return span->content->substr(span->offset, span->length);
  std::ifstream in(span->path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str().substr(span->offset, span->length);
}

// A span carries `content` only when the handler supplies the bytes itself; without it they come
// from the path.
bool FromMemory(const http::Context& ctx) { return Span(ctx) && Span(ctx)->content; }

// Calls the static handlers directly, without a server or socket, against a real folder and a fake
// clock. Tests first establish that a file is answered from memory, then change the disk or the
// clock and look at the next answer. The clock moves only when a test moves it, so how long a
// resolved path is trusted does not depend on how fast the test runs.
class KeptFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = fs::path(::testing::TempDir()) / ("kept_files_" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left behind.
    fs::remove_all(top_);
    fs::create_directories(site());
  }
  void TearDown() override { fs::remove_all(top_); }

  // The served folder lies one level below top_, so tests can put files outside it that TearDown
  // still removes.
  fs::path site() const { return top_ / "site"; }

  // The handler keeps a pointer to clock_, so it must not be used beyond the fixture's life.
  http::Handler Folder(bool follow_links = true) {
    return http::ServeFolder(site(), "filepath", http::FolderServing{{}, follow_links, {}, &clock_});
  }

  // Fills in the path parameter by hand, as no router runs here. Its key must be the "filepath"
  // that Folder passes to ServeFolder.
  static http::Context Get(const http::Handler& serve, const std::string& name,
                           std::initializer_list<std::pair<std::string, std::string>> headers = {}) {
    auto ctx = testreq::Request("GET", "/" + name, headers);
    ctx.params["filepath"] = name;
    serve(ctx);
    return ctx;
  }

  // Files written by the test are settled by this clock; Advance moves past the time a resolved
  // path is trusted.
  clocks::FakeClock clock_{std::chrono::system_clock::now() + std::chrono::seconds(10)};
  fs::path top_;
};

// Each case warms the handler with the old content, makes one change and asks once more. The clock
// is not advanced in between, so the change has to show even while the resolved path is still
// trusted.
TEST_F(KeptFiles, AnswersTheFileAsItIsAfterAChange) {
  struct Case {
    std::string name;
    std::function<void(const fs::path& file, const fs::path& top)> change;
    int status;
    std::string bytes;
  };
  // "new content" is as long as "old content", 11 bytes, so size alone cannot reveal the rewritten
  // or renamed-over file. Links are followed in this test, but only within the folder: a link to
  // outside.txt gives 404, one to a neighbour gives that neighbour's bytes.
  const std::vector<Case> cases = {
      {"rewritten", [](const fs::path& f, const fs::path&) { Write(f, "new content"); }, 200, "new content"},
      {"grown", [](const fs::path& f, const fs::path&) { Write(f, "old content and more"); }, 200,
       "old content and more"},
      {"renamed-over",
       [](const fs::path& f, const fs::path&) {
         // Puts a different inode under the old name, where "rewritten" keeps the inode and
         // changes its content.
         Write(f.string() + ".tmp", "new content");
         fs::rename(f.string() + ".tmp", f);
       },
       200, "new content"},
      {"removed", [](const fs::path& f, const fs::path&) { fs::remove(f); }, 404, ""},
      {"renamed-away", [](const fs::path& f, const fs::path&) { fs::rename(f, f.string() + ".old"); }, 404, ""},
      {"now-a-folder",
       [](const fs::path& f, const fs::path&) {
         fs::remove(f);
         fs::create_directory(f);
       },
       404, ""},
      {"now-a-link-out",
       [](const fs::path& f, const fs::path& top) {
         Write(top / "outside.txt", "outside the folder");
         fs::remove(f);
         fs::create_symlink(top / "outside.txt", f);
       },
       404, ""},
      {"now-a-link-in",
       [](const fs::path& f, const fs::path&) {
         Write(f.parent_path() / "other.txt", "other");
         fs::remove(f);
         // The target is relative and so resolves from the link's own folder, which is inside the
         // site.
         fs::create_symlink("other.txt", f);
       },
       200, "other"},
  };
  auto serve = Folder();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each case keeps its leftovers, such as the .tmp and .old names, away from the
    // others.
    const std::string name = c.name + "/file.txt";
    Write(site() / name, "old content");
    ASSERT_EQ(Get(serve, name).response.status, 200);
    auto kept = Get(serve, name);
    ASSERT_TRUE(FromMemory(kept));
    ASSERT_EQ(Bytes(kept), "old content");

    // Without this wait the change could fall in the same tick as the first write and leave the
    // file's times equal.
    AfterTick(site() / name);
    c.change(site() / name, top_);
    auto after = Get(serve, name);
    EXPECT_EQ(after.response.status, c.status);
    EXPECT_EQ(Bytes(after), c.bytes);
    if (c.status == 200) {
      // An answer after a change must have as many headers as the kept one, with the length of the
      // new content.
      EXPECT_EQ(after.response.headers.size(), kept.response.headers.size());
      EXPECT_EQ(testreq::Header(after, "Content-Length"), std::to_string(c.bytes.size()));
    }
  }
}

TEST_F(KeptFiles, AnswersKeptFilesAsFreshOnes) {
  Write(site() / "app.js", "console.log(1);");
  auto serve = Folder();
  auto fresh = Get(serve, "app.js");
  ASSERT_TRUE(FromMemory(Get(serve, "app.js")));
  std::string modified = testreq::Header(fresh, "Last-Modified");
  struct Case {
    std::string header, value;  // no header when empty
    int status;
    std::string bytes;
  };
  // The file has 15 bytes, numbered 0 to 14. Bytes 8 to 10 are "log", while a range from 15 starts
  // just past the end and gets 416. Sending back the file's own Last-Modified gives 304.
  for (const auto& c : std::vector<Case>{{"", "", 200, "console.log(1);"},
                                         {"Range", "bytes=8-10", 206, "log"},
                                         {"Range", "bytes=15-", 416, ""},
                                         {"If-Modified-Since", modified, 304, ""}}) {
    SCOPED_TRACE(c.header + ": " + c.value);
    auto ctx = c.header.empty() ? Get(serve, "app.js") : Get(serve, "app.js", {{c.header, c.value}});
    EXPECT_EQ(ctx.response.status, c.status);
    EXPECT_EQ(Bytes(ctx), c.bytes);
    EXPECT_EQ(testreq::Header(ctx, "Last-Modified"), modified);
  }
  // Range and conditional answers must leave no trace in what is kept: a plain request afterwards
  // has the first answer's headers.
  EXPECT_EQ(Get(serve, "app.js").response.headers, fresh.response.headers);
}

TEST_F(KeptFiles, RefusesWhatLiesOutsideOnceKept) {
  Write(top_ / "secret.txt", "secret");
  Write(site() / "a.txt", "a");
  Write(site() / "sub/b.txt", "b");
  // Names that climb out must fail whether or not links are followed, so both settings run the
  // same list.
  for (bool follow : {true, false}) {
    SCOPED_TRACE(follow ? "links followed inside" : "links refused");
    auto serve = Folder(follow);
    ASSERT_EQ(Get(serve, "a.txt").response.status, 200);
    ASSERT_TRUE(FromMemory(Get(serve, "sub/b.txt")));
    // The s suffix keeps the NUL and the ".png" after it in the string; read as a C string the
    // name would end at "a.txt", a file that exists and has just been served. "sub" and the empty
    // name stand for folders, which are refused as well.
    for (const std::string& name : std::vector<std::string>{"../secret.txt", "../../secret.txt", "sub/../../secret.txt",
                                                            "/../secret.txt", "sub", "", "a.txt\0.png"s}) {
      auto ctx = Get(serve, name);
      EXPECT_EQ(ctx.response.status, 404) << name;
      EXPECT_EQ(Bytes(ctx), "") << name;
    }
  }
}

// A folder on the way replaced by a link to a copy of the same file elsewhere is seen once the
// resolution of a kept path is due again.
TEST_F(KeptFiles, ResolvesKeptPathsAgainInTime) {
  Write(site() / "sub/x.txt", "x");
  fs::create_directories(top_ / "elsewhere");
  // A hard link is the same inode, so size and times seen through the new path equal those of the
  // kept file. Only resolving the path again can show that "sub" has become a link, which
  // Folder(false) refuses.
  fs::create_hard_link(site() / "sub/x.txt", top_ / "elsewhere/x.txt");
  auto serve = Folder(false);
  ASSERT_EQ(Get(serve, "sub/x.txt").response.status, 200);
  ASSERT_TRUE(FromMemory(Get(serve, "sub/x.txt")));
  fs::rename(site() / "sub", top_ / "sub-before");
  fs::create_directory_symlink(top_ / "elsewhere", site() / "sub");
  // Moves past the time for which the earlier resolution is trusted; until then the old result may
  // still be used.
  clock_.Advance(std::chrono::seconds(2));
  EXPECT_EQ(Get(serve, "sub/x.txt").response.status, 404);
}

// A file changed within the last tick of the file system's clock could change again without its
// times moving: it is read anew for every answer until it has settled.
TEST_F(KeptFiles, NotKeptWhileFresh) {
  Write(site() / "a.txt", "first");
  // The fixture's clock runs ten seconds ahead, which would make the file look settled; real time
  // makes it look just written.
  clock_.Set(std::chrono::system_clock::now());
  auto serve = Folder();
  auto fresh = Get(serve, "a.txt");
  EXPECT_FALSE(FromMemory(fresh));
  EXPECT_FALSE(FromMemory(Get(serve, "a.txt")));
  Write(site() / "a.txt", "again");  // likely within the same tick
  // "first" and "again" both have 5 bytes, so neither size nor, within one tick, the times would
  // expose a stale copy.
  EXPECT_EQ(Bytes(Get(serve, "a.txt")), "again");
  // Two seconds on, the file counts as settled, so the next request may keep it and the one after
  // must come from memory.
  clock_.Advance(std::chrono::seconds(2));
  Get(serve, "a.txt");
  EXPECT_TRUE(FromMemory(Get(serve, "a.txt")));
}

TEST_F(KeptFiles, LargeFilesAreSentFromTheFile) {
  std::string large(300 * 1024, 'L');
  Write(site() / "large.bin", large);
  auto serve = Folder();
  Get(serve, "large.bin");
  // Asks a second time to show that a file of 307200 bytes is not kept after its first request
  // either.
  auto ctx = Get(serve, "large.bin");
  EXPECT_FALSE(FromMemory(ctx));
  EXPECT_EQ(Bytes(ctx), large);
}

TEST_F(KeptFiles, OneFileServedAsItIsNow) {
  fs::path file = site() / "index.html";
  Write(file, "<html>1</html>");
  // This handler is bound to one path, so the empty name passed to Get does not matter.
  auto serve = http::ServeFile(file, &clock_);
  ASSERT_EQ(Bytes(Get(serve, "")), "<html>1</html>");
  ASSERT_TRUE(FromMemory(Get(serve, "")));
  AfterTick(file);
  // The length stays the same, so the new content has to be noticed by the file's times, again
  // without advancing the clock.
  Write(file, "<html>2</html>");
  EXPECT_EQ(Bytes(Get(serve, "")), "<html>2</html>");
  fs::remove(file);
  EXPECT_EQ(Get(serve, "").response.status, 404);
}

}  // namespace
