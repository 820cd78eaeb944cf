// Admission on the request header: what no route takes is answered before its body, bodies are
// bounded by their route and by the server's memory for bodies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <any>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "http/router.hpp"
#include "http/server_support.hpp"

namespace {

using testhttp::Client;
using testhttp::RequestText;
using testhttp::RunningServer;

// The boundary has to match the delimiter lines written by the part helpers below. The closing
// CRLF lets the string be placed among other header lines.
const std::string kMultipart = "Content-Type: multipart/form-data; boundary=xYzZY-42\r\n";

// The filename makes this part a file, counted in ctx.files. No closing delimiter is added, so the
// result on its own is an unfinished body; Form completes it.
std::string FilePart(const std::string& content) {
  return "--xYzZY-42\r\nContent-Disposition: form-data; name=\"f\"; filename=\"f.bin\"\r\n\r\n" + content + "\r\n";
}

// Without a filename the part is a plain form field, whose content counts against the server's
// body memory.
std::string FieldPart(const std::string& content) {
  return "--xYzZY-42\r\nContent-Disposition: form-data; name=\"v\"\r\n\r\n" + content + "\r\n";
}

std::string Form(const std::string& parts) { return parts + "--xYzZY-42--\r\n"; }

// A POST header declaring `length` body bytes, none of them sent.
std::string HeadOnly(const std::string& target, const std::string& extra, std::uint64_t length) {
  // `extra` is either empty or whole header lines, each with its own CRLF; otherwise it would run
  // into Content-Length.
  return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "Content-Length: " + std::to_string(length) +
         "\r\n\r\n";
}

std::string Chunked(const std::string& target, const std::string& extra, const std::string& body) {
  std::string text =
      "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "Transfer-Encoding: chunked\r\n\r\n";
  // Splitting the body lets a limit be crossed partway through, with no declared length to warn
  // the server. A body of 600 KiB goes out as chunks of 256, 256 and 88 KiB, with the sizes 40000,
  // 40000 and 16000.
  constexpr std::size_t kChunk = 256 * 1024;
  for (std::size_t at = 0; at < body.size(); at += kChunk) {
    std::string_view chunk = std::string_view(body).substr(at, kChunk);
    char size[32];
    // Chunk sizes are hexadecimal in HTTP/1.1, hence %zx.
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    text.append(size).append(chunk).append("\r\n");
  }
  // The chunk of size zero ends the body; for an empty body it is the only one.
  return text + "0\r\n\r\n";
}

// A folder of the test's own for the spooled parts of multipart bodies.
class SpoolDir {
 public:
  // The process id keeps test programs running side by side apart. Two objects alive in one
  // process would share the folder, and the first one destroyed would remove it for both. The
  // tests declare it before the server, so it outlives the server.
  SpoolDir() : path_(std::filesystem::temp_directory_path() / ("admission-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~SpoolDir() { std::filesystem::remove_all(path_); }
  std::string path() const { return path_.string(); }
  bool empty() const { return std::filesystem::is_empty(path_); }

 private:
  std::filesystem::path path_;
};

// Waits (bounded) for the server's body memory to reach `bytes`.
bool HeldReaches(const RunningServer& server, std::uint64_t bytes) {
  // At most 500 waits of 10 ms, about five seconds. Only a value that stays is reliably seen; one
  // passed through between two polls can be missed.
  for (int i = 0; i < 500 && server.body_memory_held() != bytes; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return server.body_memory_held() == bytes;
}

void Describe(http::Context& ctx) {
  ctx.text(200, std::to_string(ctx.body.size()) + " body, " + std::to_string(ctx.files.size()) + " files, " +
                    std::to_string(ctx.form.size()) + " fields");
}

TEST(ServerAdmission, WhatNoRouteTakesIsAnsweredBeforeItsBody) {
  SpoolDir spool;
  std::atomic<int> handled{0};
  http::Router router;
  // Leaves a header on the answer as proof that the global chain ran; the redirect case expects it
  // to be missing.
  router.Use([](http::Context& ctx) {
    ctx.set_header("X-Chain", "ran");
    ctx.next();
  });
  auto root = router.Root();
  root.POST("/dir/", [&](http::Context& ctx) {
    ++handled;
    Describe(ctx);
  });
  auto guarded = router.Group("/guarded");
  guarded.Guard([](http::Context& ctx) {
    // Stored as std::string, not as a literal, because the any_cast in the middleware below needs
    // exactly that type and would throw on a const char*.
    ctx.verdict = std::string("no pass");
    return ctx.header("X-Pass") == "yes";
  });
  guarded.Use([](http::Context& ctx) {
    // A refused request still passes through the group's middleware, which turns the guard's
    // verdict into the answer. Without this branch the client would get the router's bare 403.
    if (ctx.refused) {
      ctx.text(401, std::any_cast<std::string>(ctx.verdict));
      return ctx.abort();
    }
    ctx.next();
  });
  guarded.POST("/up", Describe, http::Blocking::kMay, http::Uploads::kYes);
  auto options = RunningServer::Loopback();
  options.spool_dir = spool.path();
  RunningServer server(router, options);

  struct Case {
    const char* name;
    std::string request;  // the header and a little of the body
    unsigned status;
    std::string body, location;
  };
  // The declared length is far more than what is sent, so a server that waited for the body would
  // not answer at all.
  const std::uint64_t two_gib = 2ull << 30;
  const std::string little = FilePart(std::string(64 * 1024, 'a'));
  const std::vector<Case> cases = {
      {"multipart to no route", HeadOnly("/no/such/route", kMultipart, two_gib) + little, 404, "404 page not found",
       ""},
      {"multipart to a redirect", HeadOnly("/dir", kMultipart, two_gib) + little, 307, "", "/dir/"},
      {"multipart refused by a guard", HeadOnly("/guarded/up", kMultipart, two_gib) + little, 401, "no pass", ""},
      {"chunked to no route",
       "POST /nowhere HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n10000\r\n" + little, 404,
       "404 page not found", ""},
      {"waiting for 100-continue", HeadOnly("/nowhere", "Expect: 100-continue\r\n", 1000), 404, "404 page not found",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Client client(server.port());
    auto reply = client.Exchange(c.request);
    ASSERT_FALSE(reply.ec) << reply.ec.message();
    EXPECT_EQ(reply.status(), c.status);
    EXPECT_EQ(reply.message.body(), c.body);
    EXPECT_EQ(reply.header("Location"), c.location);
    EXPECT_EQ(reply.header("X-Chain"), c.status == 307 ? "" : "ran");
    // The rest of the body was not read, so the server cannot tell where a next request would
    // begin and has to close.
    EXPECT_EQ(reply.header("Connection"), "close");
    EXPECT_TRUE(client.ServerClosed());
  }
  // No part reached the disk, the redirected request did not run its handler, and no body bytes
  // remain counted.
  EXPECT_TRUE(spool.empty());
  EXPECT_EQ(handled.load(), 0);
  EXPECT_EQ(server.body_memory_held(), 0u);

  // A small body is dropped and the connection goes on, as when it was read.
  Client client(server.port());
  // Both requests go out in one write. The second is understood only if exactly the 7 body bytes
  // of the first are skipped, and its "3 body" answer confirms that.
  ASSERT_FALSE(client.Send(RequestText("POST", "/nowhere", "", "{\"a\":1}") +
                           RequestText("POST", "/guarded/up", "X-Pass: yes\r\n", "abc")));
  auto not_found = client.Read();
  EXPECT_EQ(not_found.status(), 404u);
  EXPECT_TRUE(not_found.message.keep_alive());
  EXPECT_EQ(client.Read().message.body(), "3 body, 0 files, 0 fields");
}

TEST(ServerAdmission, BodiesAreBoundByTheirRoute) {
  // At the defaults, a multipart body beyond 64 MiB to a route without uploads, unsent.
  {
    http::Router router;
    router.Root().POST("/plain", Describe);
    RunningServer server(router);
    Client client(server.port());
    // One byte past 64 MiB, so the refusal has to come from the declared length alone.
    auto reply = client.Exchange(HeadOnly("/plain", kMultipart, (64ull << 20) + 1));
    ASSERT_FALSE(reply.ec) << reply.ec.message();
    EXPECT_EQ(reply.status(), 413u);
  }

  SpoolDir spool;
  http::Router router;
  router.Root().POST("/plain", Describe);
  router.Root().POST("/upload", Describe, http::Blocking::kMay, http::Uploads::kYes);
  auto options = RunningServer::Loopback();
  // Limits of 1 MiB for ordinary bodies and 3 MiB for uploads leave room for a 2 MiB form, which
  // /plain must refuse and /upload must accept.
  options.body_limit = 1 << 20;
  options.upload_limit = 3 << 20;
  options.spool_dir = spool.path();
  RunningServer server(router, options);

  struct Case {
    const char* name;
    std::string request;
    unsigned status;
  };
  const std::string mib2 = Form(FilePart(std::string(2 << 20, 'u')));
  const std::string mib3 = Form(FilePart(std::string((3 << 20) + 1, 'u')));
  // Declared lengths can be refused on the header, while chunked bodies are found too large only
  // by counting as they arrive. The upload limit covers multipart bodies alone: the last case
  // sends no multipart type to /upload and is held to 1 MiB.
  const std::vector<Case> cases = {
      {"plain: multipart within the body limit", RequestText("POST", "/plain", kMultipart, Form(FieldPart("x"))), 200},
      {"plain: multipart declared past the body limit", HeadOnly("/plain", kMultipart, (1 << 20) + 1), 413},
      {"plain: chunked multipart past the body limit", Chunked("/plain", kMultipart, mib2), 413},
      {"upload: multipart past the body limit", RequestText("POST", "/upload", kMultipart, mib2), 200},
      {"upload: multipart declared past the upload limit", HeadOnly("/upload", kMultipart, (3 << 20) + 1), 413},
      {"upload: chunked multipart past the upload limit", Chunked("/upload", kMultipart, mib3), 413},
      {"upload: other bodies keep the body limit", HeadOnly("/upload", "", (1 << 20) + 1), 413},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Client client(server.port());
    auto reply = client.Exchange(c.request);
    ASSERT_FALSE(reply.ec) << reply.ec.message();
    EXPECT_EQ(reply.status(), c.status) << reply.message.body();
  }
  // Holds after the accepted upload as well as after the ones cut short, so spooled parts do not
  // outlive their request.
  EXPECT_TRUE(spool.empty());
  EXPECT_EQ(server.body_memory_held(), 0u);
}

// Bodies held in memory are bounded across connections: while one request holds most of the
// budget, others that would pass it are answered 503; every byte comes back afterwards.
TEST(ServerAdmission, BodyMemoryIsBoundedAcrossConnections) {
  std::mutex mu;
  std::condition_variable cv;
  bool holding = false, released = false;
  auto options = RunningServer::Loopback();
  // With 600 KiB held, 424 KiB of the 1 MiB remain: another 600 KiB must fail, and 300 KiB must
  // fit.
  options.body_memory_limit = 1 << 20;
  options.io_threads = 1;
  // One worker stays parked in /hold, and the second is needed to answer the request that fits.
  options.workers = 2;
  RunningServer server(
      [&](http::Context& ctx) {
        if (ctx.path == "/hold") {
          std::unique_lock lock(mu);
          holding = true;
          cv.notify_all();
          // The time limit keeps a failing test from hanging; the predicate guards against
          // spurious wakeups.
          cv.wait_for(lock, std::chrono::seconds(30), [&] { return released; });
        }
        Describe(ctx);
      },
      options);

  const std::size_t held = 600 * 1024;
  // The exchange blocks until /hold is released, so it needs a thread of its own.
  auto holder = std::async(std::launch::async, [&] {
    Client client(server.port());
    return client.Exchange(RequestText("POST", "/hold", "", std::string(held, 'h'))).message.body();
  });
  {
    std::unique_lock lock(mu);
    // Waiting until the handler is running ensures that the whole body has been counted before the
    // budget is checked.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return holding; }));
  }
  EXPECT_EQ(server.body_memory_held(), held);

  struct Case {
    const char* name;
    std::string request;
    unsigned status;
  };
  // The first case fails on its declared length. The chunked one passes the remaining 424 KiB with
  // its second chunk, at 512 KiB.
  const std::vector<Case> cases = {
      {"declared past the rest, unsent", HeadOnly("/x", "", held), 503},
      {"chunked growing past the rest", Chunked("/x", "", std::string(held, 'c')), 503},
      {"multipart fields growing past the rest",
       RequestText("POST", "/x", kMultipart, Form(FieldPart(std::string(held, 'f')))), 503},
      {"within the rest", RequestText("POST", "/x", "", std::string(300 * 1024, 's')), 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Client client(server.port());
    auto reply = client.Exchange(c.request);
    ASSERT_FALSE(reply.ec) << reply.ec.message();
    EXPECT_EQ(reply.status(), c.status);
    if (c.status == 503) {
      EXPECT_TRUE(client.ServerClosed());
    }
  }
  {
    std::lock_guard lock(mu);
    // Set under the mutex, so the handler cannot miss the change between testing the flag and
    // going to sleep.
    released = true;
  }
  cv.notify_all();
  EXPECT_EQ(holder.get(), std::to_string(held) + " body, 0 files, 0 fields");
  // Read without polling: the bytes must be back by the time the clients have their answers.
  EXPECT_EQ(server.body_memory_held(), 0u);

  // A client that goes mid-body gives its bytes back too.
  {
    Client gone(server.port());
    // Only 1000 bytes are sent, yet the full 600 KiB must show as held: memory is reserved by the
    // declared length, not as bytes arrive.
    ASSERT_FALSE(gone.Send(HeadOnly("/x", "", held) + std::string(1000, 'g')));
    EXPECT_TRUE(HeldReaches(server, held));
  }
  // The client is closed at the end of the block above, and the server notices in its own time,
  // hence the polling.
  EXPECT_TRUE(HeldReaches(server, 0));
}

}  // namespace
