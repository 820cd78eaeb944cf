#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "http/server_support.hpp"

namespace {

using testhttp::Client;
using testhttp::RequestText;
using testhttp::RunningServer;

void Echo(http::Context& ctx) { ctx.text(200, ctx.method + " " + ctx.path + " " + std::to_string(ctx.body.size())); }

TEST(ServerConnection, KeepAliveServesRequestsInTurnOnOneConnection) {
  RunningServer server(Echo);
  Client client(server.port());
  auto first = client.Exchange(RequestText("GET", "/one"));
  ASSERT_FALSE(first.ec) << first.ec.message();
  EXPECT_EQ(first.message.body(), "GET /one 0");
  EXPECT_TRUE(first.message.keep_alive());
  auto second = client.Exchange(RequestText("POST", "/two", "", "abc"));
  ASSERT_FALSE(second.ec) << second.ec.message();
  EXPECT_EQ(second.message.body(), "POST /two 3");

  // pipelined: both requests in one write, the answers in their order
  ASSERT_FALSE(client.Send(RequestText("GET", "/three") + RequestText("PUT", "/four", "", "xy")));
  EXPECT_EQ(client.Read().message.body(), "GET /three 0");
  auto last = client.Read();
  EXPECT_EQ(last.message.body(), "PUT /four 2");
}

// A worker begins an answer itself; what the socket does not take at once goes out from the I/O
// thread, whole and in order, and the connection goes on: a small answer, one far larger than the
// socket takes, and pipelined requests behind a large answer.
TEST(ServerConnection, AnswersBegunOnTheWorkerGoOutWhole) {
  const std::size_t large = 16u << 20;
  RunningServer server([&](http::Context& ctx) {
    const std::size_t size = ctx.path == "/large" ? large : 3;
    ctx.write(200, "application/octet-stream", std::string(size, ctx.path.back()));
  });
  Client client(server.port());
  for (std::string path : {"/large", "/a", "/large"}) {
    SCOPED_TRACE(path);
    auto reply = client.Exchange(RequestText("GET", path));
    ASSERT_FALSE(reply.ec) << reply.ec.message();
    EXPECT_EQ(reply.message.body(), std::string(path == "/large" ? large : 3, path.back()));
  }
  ASSERT_FALSE(client.Send(RequestText("GET", "/large") + RequestText("GET", "/b")));
  EXPECT_EQ(client.Read().message.body(), std::string(large, 'e'));
  EXPECT_EQ(client.Read().message.body(), "bbb");
}

// A worker handed a request straight writes its answer itself: it reaches the client while the
// one I/O thread is held by an inline handler, and the connection goes on afterwards.
TEST(ServerConnection, AWorkerHandedARequestStraightAnswersWithoutTheIoThread) {
  std::mutex mu;
  std::condition_variable cv;
  bool worker_in = false, io_held = false, released = false;
  auto wait = [&](std::unique_lock<std::mutex>& lock, bool& flag) {
    // Bounded only so that a failing server ends the test instead of hanging it.
    return cv.wait_for(lock, std::chrono::seconds(30), [&] { return flag; });
  };
  auto set = [&](bool& flag) {
    std::lock_guard lock(mu);
    flag = true;
    cv.notify_all();
  };
  auto options = RunningServer::Loopback();
  options.io_threads = 1;
  RunningServer server(
      [&](http::Context& ctx) {
        std::unique_lock lock(mu);
        if (ctx.path == "/hold-io") {
          io_held = true;
          cv.notify_all();
          return ctx.text(200, wait(lock, released) ? "released" : "gave up");
        }
        if (ctx.path == "/worker") {
          worker_in = true;
          cv.notify_all();
          if (!wait(lock, io_held)) return ctx.text(200, "the I/O thread was never held");
        }
        ctx.text(200, ctx.path);
      },
      options, [](const http::Context& ctx) { return ctx.path == "/hold-io"; });

  Client client(server.port());
  ASSERT_FALSE(client.Send(RequestText("GET", "/worker")));
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(wait(lock, worker_in));
  }
  auto holder = std::async(std::launch::async, [&] {
    Client held(server.port());
    return held.Exchange(RequestText("GET", "/hold-io")).message.body();
  });
  auto reply = client.Read();  // while the I/O thread is held, or else once the holder gave up
  set(released);
  EXPECT_EQ(reply.message.body(), "/worker");
  EXPECT_EQ(holder.get(), "released") << "the worker's answer waited for the I/O thread";
  EXPECT_EQ(client.Exchange(RequestText("GET", "/next")).message.body(), "/next");
}

TEST(ServerConnection, CloseWhenTheClientOrTheHandlerAsks) {
  RunningServer server([](http::Context& ctx) {
    if (ctx.path == "/bye") ctx.set_header("Connection", "close");
    Echo(ctx);
  });
  struct Case {
    std::string request;
    bool keep_alive;
  };
  const std::vector<Case> cases = {
      {RequestText("GET", "/x", "Connection: close\r\n"), false},
      {RequestText("GET", "/bye"), false},
      {"GET /old HTTP/1.0\r\n\r\n", false},
      {"GET /old HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    Client client(server.port());
    auto reply = client.Exchange(c.request);
    ASSERT_FALSE(reply.ec) << reply.ec.message();
    EXPECT_EQ(reply.message.keep_alive(), c.keep_alive);
    if (c.keep_alive) {
      EXPECT_EQ(client.Exchange(c.request).status(), 200u);
    } else {
      EXPECT_TRUE(client.ServerClosed());
    }
  }
}

TEST(ServerConnection, OversizedRequestsAreRefusedBeforeTheHandler) {
  std::atomic<int> ran{0};
  auto options = RunningServer::Loopback();
  options.body_limit = 1000;
  RunningServer server(
      [&](http::Context& ctx) {
        ++ran;
        Echo(ctx);
      },
      options);
  struct Case {
    const char* name;
    std::string request;
    unsigned status;
  };
  std::string big_header = "X-Big: " + std::string((1u << 20) + 10, 'h') + "\r\n";
  std::string many_headers;
  for (int i = 0; i < 20000; ++i) many_headers += "X-H" + std::to_string(i) + ": " + std::string(50, 'v') + "\r\n";
  const std::vector<Case> cases = {
      {"one header line above 1 MiB", RequestText("GET", "/", big_header), 431},
      {"many headers above 1 MiB together", RequestText("GET", "/", many_headers), 431},
      {"headers just below the limit", RequestText("GET", "/", "X-Big: " + std::string((1u << 20) - 200, 'h') + "\r\n"),
       200},
      {"announced body above the limit", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1001\r\n\r\n", 413},
      {"chunked body growing above the limit",
       "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3e8\r\n" + std::string(1000, 'a') +
           "\r\n1\r\nb\r\n0\r\n\r\n",
       413},
      {"body at the limit", RequestText("POST", "/", "", std::string(1000, 'a')), 200},
      {"not HTTP", "HELLO\r\n\r\n", 400},
  };
  int handled = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Client client(server.port());
    auto reply = client.Exchange(c.request);
    ASSERT_FALSE(reply.ec) << reply.ec.message();
    EXPECT_EQ(reply.status(), c.status);
    if (c.status == 200) {
      ++handled;
    } else {
      EXPECT_FALSE(reply.message.keep_alive());
      EXPECT_TRUE(client.ServerClosed());
    }
  }
  EXPECT_EQ(ran.load(), handled);
}

// A body is framed by its length or by chunked alone: any other Transfer-Encoding, or one beside a
// Content-Length, is refused on its header (400; 501 where the list ends in one chunked but names
// a coding the server does not decode) and the connection closes, so no byte after the header is
// read as a request of its own.
TEST(ServerConnection, TransferEncodingOtherThanChunkedAloneIsRefused) {
  std::atomic<int> ran{0};
  RunningServer server([&](http::Context& ctx) {
    ++ran;
    Echo(ctx);
  });
  struct Case {
    const char* name;
    std::string head;  // header lines after the request line and Host
    unsigned status;
    std::string answer;  // of the handler, when it runs
  };
  const std::string head = "POST /te HTTP/1.1\r\nHost: x\r\n";
  const std::string body = "2\r\nab\r\n0\r\n\r\nGET /smuggled HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::vector<Case> cases = {
      {"chunked", "Transfer-Encoding: chunked\r\n", 200, "POST /te 2"},
      {"chunked in any case, blanks and empty elements", "Transfer-Encoding: ,  ChUnKeD ,\r\n", 200, "POST /te 2"},
      {"xchunked with a length", "Transfer-Encoding: xchunked\r\nContent-Length: 2\r\n", 400, ""},
      {"a length with xchunked", "Content-Length: 2\r\nTransfer-Encoding: xchunked\r\n", 400, ""},
      {"chunked, identity", "Transfer-Encoding: chunked, identity\r\n", 400, ""},
      {"identity alone", "Transfer-Encoding: identity\r\n", 400, ""},
      {"gzip alone", "Transfer-Encoding: gzip\r\n", 400, ""},
      {"chunked, chunked", "Transfer-Encoding: chunked, chunked\r\n", 400, ""},
      {"chunked on two lines", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", 400, ""},
      {"chunked, then identity on a second line", "Transfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n", 400,
       ""},
      {"chunked, identity on a folded line", "Transfer-Encoding: chunked,\r\n identity\r\n", 400, ""},
      {"chunked with a length", "Transfer-Encoding: chunked\r\nContent-Length: 2\r\n", 400, ""},
      {"a length with chunked", "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n", 400, ""},
      {"no coding at all", "Transfer-Encoding: \r\n", 400, ""},
      {"chunked with a parameter", "Transfer-Encoding: chunked;x=1\r\n", 400, ""},
      {"gzip, chunked", "Transfer-Encoding: gzip, chunked\r\n", 501, ""},
      {"gzip, then chunked on a second line", "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", 501, ""},
      {"gzip, chunked on a folded line", "Transfer-Encoding: gzip,\r\n\tchunked\r\n", 501, ""},
  };
  int handled = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Client client(server.port());
    auto reply = client.Exchange(head + c.head + "\r\n" + body);
    ASSERT_FALSE(reply.ec) << reply.ec.message();
    EXPECT_EQ(reply.status(), c.status);
    if (c.status == 200) {
      ++handled;
      EXPECT_EQ(reply.message.body(), c.answer);
      EXPECT_EQ(client.Read().message.body(), "GET /smuggled 0");
      continue;
    }
    EXPECT_EQ(reply.message.body(), "");
    EXPECT_FALSE(reply.message.keep_alive());
    EXPECT_TRUE(client.ServerClosed());
  }
  EXPECT_EQ(ran.load(), 2 * handled);  // each chunked request and the GET after it
}

// HTTP/1.0 has no chunked coding: a Transfer-Encoding there is faulty framing, refused with 400
// and the connection closed, whatever the request asks of the connection.
TEST(ServerConnection, Http10WithTransferEncodingIsRefusedAndClosed) {
  std::atomic<int> ran{0};
  RunningServer server([&](http::Context& ctx) {
    ++ran;
    Echo(ctx);
  });
  const std::string next = "GET /next HTTP/1.0\r\nConnection: keep-alive\r\n\r\n";
  for (const std::string coding : {"chunked", "gzip, chunked"}) {
    SCOPED_TRACE(coding);
    Client client(server.port());
    auto reply = client.Exchange("POST /te HTTP/1.0\r\nConnection: keep-alive\r\nTransfer-Encoding: " + coding +
                                 "\r\n\r\n2\r\nab\r\n0\r\n\r\n" + next);
    ASSERT_FALSE(reply.ec) << reply.ec.message();
    EXPECT_EQ(reply.status(), 400u);
    EXPECT_FALSE(reply.message.keep_alive());
    EXPECT_TRUE(client.ServerClosed());
  }
  EXPECT_EQ(ran.load(), 0);
}

TEST(ServerConnection, ReadDeadlineCutsATricklingClient) {
  auto options = RunningServer::Loopback();
  options.read_timeout = std::chrono::seconds(1);
  RunningServer server(Echo, options);

  // One byte every 100 ms: a deadline reset by each byte would never fire, and the request
  // would be complete after all 80 of them.
  std::string request = RequestText("GET", "/slowly", "X-Pad: " + std::string(30, 'p') + "\r\n");
  ASSERT_GE(request.size(), 80u);
  Client client(server.port());
  bool cut = false;
  for (char c : request) {
    if (client.Send(std::string_view(&c, 1))) {
      cut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!cut) {
    auto reply = client.Read();
    EXPECT_TRUE(reply.ec) << "answered " << reply.status() << " to a request that took too long";
  }

  // the server itself goes on
  Client next(server.port());
  EXPECT_EQ(next.Exchange(RequestText("GET", "/after")).message.body(), "GET /after 0");
}

TEST(ServerConnection, WriteDeadlineCutsASlowReader) {
  auto options = RunningServer::Loopback();
  options.write_timeout = std::chrono::seconds(1);
  const std::size_t size = 64u << 20;
  RunningServer server([&](http::Context& ctx) { ctx.write(200, "application/octet-stream", std::string(size, 'x')); },
                       options);
  // About 12 MB a second: the whole answer would take five seconds, and every write makes
  // progress, so a deadline reset by each write would never fire.
  Client client(server.port());
  ASSERT_FALSE(client.Send(RequestText("GET", "/big")));
  std::size_t got = client.ReadSlowly(256 * 1024, std::chrono::milliseconds(20), size);
  EXPECT_LT(got, size) << "the whole answer came through";
}

TEST(ServerConnection, ASlowHandlerDoesNotHoldUpOthers) {
  std::mutex mu;
  std::condition_variable cv;
  bool slow_started = false, released = false;
  auto options = RunningServer::Loopback();
  options.io_threads = 1;  // a handler run on the I/O thread would hold up the other connection
  RunningServer server(
      [&](http::Context& ctx) {
        if (ctx.path == "/slow") {
          std::unique_lock lock(mu);
          slow_started = true;
          cv.notify_all();
          // Bounded only so that a failing server ends the test instead of hanging it.
          bool ok = cv.wait_for(lock, std::chrono::seconds(30), [&] { return released; });
          ctx.text(200, ok ? "released" : "gave up");
          return;
        }
        ctx.text(200, "fast");
      },
      options);

  auto slow = std::async(std::launch::async, [&] {
    Client client(server.port());
    return client.Exchange(RequestText("GET", "/slow")).message.body();
  });
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return slow_started; }));
  }
  Client fast(server.port());
  auto reply = fast.Exchange(RequestText("GET", "/fast"));
  {
    std::lock_guard lock(mu);
    released = true;
  }
  cv.notify_all();
  EXPECT_EQ(reply.message.body(), "fast");
  EXPECT_EQ(slow.get(), "released");
}

// With the one worker held by a slow handler, requests that the inline test lets through are
// still answered, on the I/O thread, with their context complete.
TEST(ServerConnection, InlineRequestsDoNotWaitForTheWorkers) {
  std::mutex mu;
  std::condition_variable cv;
  bool slow_started = false, released = false;
  auto options = RunningServer::Loopback();
  options.io_threads = 1;
  options.workers = 1;
  RunningServer server(
      [&](http::Context& ctx) {
        if (ctx.path == "/inline/throw") throw std::runtime_error("boom");
        if (ctx.path.rfind("/inline", 0) == 0) return ctx.text(200, ctx.path + " " + ctx.query_value("q").value_or(""));
        std::unique_lock lock(mu);
        slow_started = true;
        cv.notify_all();
        bool ok = cv.wait_for(lock, std::chrono::seconds(30), [&] { return released; });
        ctx.text(200, ok ? "released" : "gave up");
      },
      options, [](const http::Context& ctx) { return ctx.path.rfind("/inline", 0) == 0; });

  auto slow = std::async(std::launch::async, [&] {
    Client client(server.port());
    return client.Exchange(RequestText("GET", "/slow")).message.body();
  });
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return slow_started; }));
  }
  Client fast(server.port());
  auto reply = fast.Exchange(RequestText("GET", "/in%6cine/a?q=%41+b"));
  auto thrown = fast.Exchange(RequestText("GET", "/inline/throw"));
  {
    std::lock_guard lock(mu);
    released = true;
  }
  cv.notify_all();
  EXPECT_EQ(reply.message.body(), "/inline/a A b");
  EXPECT_EQ(thrown.status(), 500u);
  EXPECT_EQ(slow.get(), "released");
}

// Work left for after the ready requests runs on the same I/O thread before the connection's next
// request is read; off the I/O threads there is none.
TEST(ServerConnection, WorkAfterTheReadyRequestsRunsOnTheIoThread) {
  std::atomic<bool> deferred_ran{false}, same_thread{false};
  RunningServer server(
      [&](http::Context& ctx) {
        if (ctx.path == "/defer") {
          auto here = std::this_thread::get_id();
          bool deferred = http::AfterReadyWork([&, here] {
            same_thread = std::this_thread::get_id() == here;
            deferred_ran = true;
          });
          return ctx.text(200, deferred ? "deferred" : "not deferred");
        }
        ctx.text(200, deferred_ran ? "ran" : "not yet");
      },
      RunningServer::Loopback(), [](const http::Context&) { return true; });
  Client client(server.port());
  EXPECT_EQ(client.Exchange(RequestText("GET", "/defer")).message.body(), "deferred");
  EXPECT_EQ(client.Exchange(RequestText("GET", "/check")).message.body(), "ran");
  EXPECT_TRUE(same_thread);
  EXPECT_FALSE(http::AfterReadyWork([] { ADD_FAILURE() << "ran off the I/O threads"; }));
}

TEST(ServerConnection, RequestsWithALargeBodyGoToTheWorkersEvenWhenInline) {
  RunningServer server([](http::Context& ctx) { ctx.text(200, http::AfterReadyWork([] {}) ? "io thread" : "worker"); },
                       RunningServer::Loopback(), [](const http::Context&) { return true; });
  Client client(server.port());
  EXPECT_EQ(client.Exchange(RequestText("POST", "/f", "", std::string(64 * 1024, 'a'))).message.body(), "io thread");
  EXPECT_EQ(client.Exchange(RequestText("POST", "/f", "", std::string(64 * 1024 + 1, 'a'))).message.body(), "worker");
}

TEST(ServerConnection, AThrowingHandlerIsAnswered500AndTheServerGoesOn) {
  RunningServer server([](http::Context& ctx) {
    if (ctx.path == "/std") throw std::runtime_error("boom");
    if (ctx.path == "/other") throw 42;
    if (ctx.path == "/after-write") {
      ctx.json(202, "{}");
      throw std::logic_error("late");
    }
    if (ctx.path == "/headers") {
      ctx.set_header("X-Set", "1");
      throw std::runtime_error("boom");
    }
    if (ctx.path == "/huge-header") {
      ctx.set_header("X-Huge", std::string(100000, 'h'));  // more than an answer header can hold
      ctx.text(200, "never sent");
      return;
    }
    ctx.text(200, "fine");
  });
  struct Case {
    std::string path;
    unsigned status;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"/std", 500, ""},           {"/fine", 200, "fine"}, {"/other", 500, ""},
      {"/after-write", 202, "{}"}, {"/headers", 500, ""},  {"/fine", 200, "fine"},
  };
  Client client(server.port());  // one connection: it survives the failures too
  for (const auto& c : cases) {
    auto reply = client.Exchange(RequestText("GET", c.path));
    ASSERT_FALSE(reply.ec) << c.path << ": " << reply.ec.message();
    EXPECT_EQ(reply.status(), c.status) << c.path;
    EXPECT_EQ(reply.message.body(), c.body) << c.path;
  }

  Client other(server.port());
  auto huge = other.Exchange(RequestText("GET", "/huge-header"));
  ASSERT_FALSE(huge.ec) << huge.ec.message();
  EXPECT_EQ(huge.status(), 500u);
  EXPECT_EQ(huge.message.body(), "");
  EXPECT_EQ(Client(server.port()).Exchange(RequestText("GET", "/fine")).message.body(), "fine");
}

}  // namespace
