// Requests that wait for a worker: the queue's bound, their deadline, their client leaving, and
// the lane for long waits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "http/server_support.hpp"
#include "support/self_signed.hpp"
#include "support/std_pipe.hpp"
#include "support/tls_client.hpp"

namespace {

using namespace std::chrono_literals;
using testhttp::Client;
using testhttp::RequestText;
using testhttp::RunningServer;
using testsupport::TlsClient;

// A handler whose "/hold*" requests wait until the gate opens; it notes every path it ran.
class Held {
 public:
  void operator()(http::Context& ctx) {
    {
      std::unique_lock lock(mu_);
      ran_.insert(ctx.path);
      if (ctx.path.rfind("/hold", 0) == 0) {
        ++holding_;
        changed_.notify_all();
        changed_.wait_for(lock, 30s, [&] { return open_; });
      }
    }
    ctx.text(200, ctx.path);
  }
  bool WaitHolding(int n) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, 30s, [&] { return holding_ >= n; });
  }
  void Open() {
    std::lock_guard lock(mu_);
    open_ = true;
    changed_.notify_all();
  }
  std::set<std::string> ran() {
    std::lock_guard lock(mu_);
    return ran_;
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  std::set<std::string> ran_;
  int holding_ = 0;
  bool open_ = false;
};

http::ServerOptions OneWorker() {
  auto options = RunningServer::Loopback();
  options.workers = 1;
  options.io_threads = 1;
  return options;
}

bool WaitingReaches(const RunningServer& server, std::size_t n) {
  for (int i = 0; i < 3000 && server.waiting_for_workers() != n; ++i) std::this_thread::sleep_for(10ms);
  return server.waiting_for_workers() == n;
}

// The one worker held: a request for it; the answer's body once the gate opens.
std::future<std::string> Hold(const RunningServer& server, std::string path = "/hold") {
  return std::async(std::launch::async, [port = server.port(), path] {
    Client client(port);
    return client.Exchange(RequestText("GET", path)).message.body();
  });
}

void ExpectBusy(const testhttp::Reply& reply) {
  ASSERT_FALSE(reply.ec) << reply.ec.message();
  EXPECT_EQ(reply.status(), 503u);
  EXPECT_EQ(reply.header("Retry-After"), "5");
  EXPECT_EQ(reply.message.body(), "");
}

// Past the queue's bound a request is answered 503 at once and never runs; those queued run once
// a worker is free, and the connection of the refused one goes on.
TEST(ServerQueue, PastItsBoundARequestIsAnswered503AtOnce) {
  Held held;
  auto options = OneWorker();
  options.queue_limit = 2;
  RunningServer server(std::ref(held), options);
  auto holder = Hold(server);
  ASSERT_TRUE(held.WaitHolding(1));
  Client first(server.port()), second(server.port()), refused(server.port());
  ASSERT_FALSE(first.Send(RequestText("GET", "/first")));
  ASSERT_FALSE(second.Send(RequestText("GET", "/second")));
  ASSERT_TRUE(WaitingReaches(server, 2));

  auto reply = refused.Exchange(RequestText("GET", "/refused"));
  ExpectBusy(reply);
  EXPECT_TRUE(reply.message.keep_alive());

  held.Open();
  EXPECT_EQ(first.Read().message.body(), "/first");
  EXPECT_EQ(second.Read().message.body(), "/second");
  EXPECT_EQ(refused.Exchange(RequestText("GET", "/again")).message.body(), "/again");
  EXPECT_EQ(holder.get(), "/hold");
  EXPECT_EQ(held.ran(), (std::set<std::string>{"/hold", "/first", "/second", "/again"}));
}

// A request whose time runs out while it waits is answered 503 and never runs: by its I/O thread
// while every worker stays busy, or by the worker that takes it too late (here the one I/O thread
// is held by an inline request meanwhile, which frees the worker past the deadline).
TEST(ServerQueue, ARequestPastItsDeadlineIsAnswered503WithoutRunning) {
  Held held;
  auto options = OneWorker();
  options.request_timeout = 200ms;
  RunningServer server(
      [&](http::Context& ctx) {
        if (ctx.path != "/block") return held(ctx);
        std::this_thread::sleep_for(400ms);
        held.Open();
        std::this_thread::sleep_for(300ms);
        ctx.text(200, ctx.path);
      },
      options, http::AdmissionTest([](http::Context& ctx) {
        return http::Admission{ctx.path == "/block" ? http::Admission::Run::kInline : http::Admission::Run::kWorker};
      }));
  auto holder = Hold(server);
  ASSERT_TRUE(held.WaitHolding(1));

  Client late(server.port());
  ExpectBusy(late.Exchange(RequestText("GET", "/late")));
  EXPECT_EQ(server.waiting_for_workers(), 0u);

  Client taken_late(server.port()), blocker(server.port());
  ASSERT_FALSE(taken_late.Send(RequestText("GET", "/taken-late")));
  ASSERT_TRUE(WaitingReaches(server, 1));
  EXPECT_EQ(blocker.Exchange(RequestText("GET", "/block")).message.body(), "/block");
  ExpectBusy(taken_late.Read());
  EXPECT_EQ(holder.get(), "/hold");
  EXPECT_EQ(held.ran(), (std::set<std::string>{"/hold"}));
}

// A waiting request whose client resets or closes the connection is dropped without running, also
// when the client sent another request behind it (bytes that wait unread); a client that sent more
// requests behind the waiting one and stays gets them all answered, in order.
TEST(ServerQueue, ARequestWhoseClientLeftIsNeverRun) {
  Held held;
  RunningServer server(std::ref(held), OneWorker());
  auto holder = Hold(server);
  ASSERT_TRUE(held.WaitHolding(1));
  struct Leaving {
    std::string path;
    bool pipelines;
    bool resets;
  };
  const std::vector<Leaving> leaving = {
      {"/reset", false, true},
      {"/closed", false, false},
      {"/pipelined-reset", true, true},
      {"/pipelined-closed", true, false},
  };
  std::vector<std::unique_ptr<Client>> clients;
  for (const auto& l : leaving) {
    clients.push_back(std::make_unique<Client>(server.port()));
    ASSERT_FALSE(clients.back()->Send(RequestText("POST", l.path, "", "insert")));
    ASSERT_TRUE(WaitingReaches(server, clients.size()));
    if (l.pipelines) {
      ASSERT_FALSE(clients.back()->Send(RequestText("POST", l.path + "/next", "", "insert")));
    }
  }
  Client pipelined(server.port());
  ASSERT_FALSE(pipelined.Send(RequestText("GET", "/one")));
  ASSERT_TRUE(WaitingReaches(server, leaving.size() + 1));
  ASSERT_FALSE(pipelined.Send(RequestText("GET", "/two") + RequestText("GET", "/three")));
  for (std::size_t i = 0; i < leaving.size(); ++i) {
    if (leaving[i].resets)
      clients[i]->Reset();
    else
      clients[i]->Close();
  }
  ASSERT_TRUE(WaitingReaches(server, 1));

  held.Open();
  EXPECT_EQ(pipelined.Read().message.body(), "/one");
  EXPECT_EQ(pipelined.Read().message.body(), "/two");
  EXPECT_EQ(pipelined.Read().message.body(), "/three");
  EXPECT_EQ(holder.get(), "/hold");
  EXPECT_EQ(held.ran(), (std::set<std::string>{"/hold", "/one", "/two", "/three"}));
}

// Whether the kernel still holds the server's end of the loopback connection from `client_port`
// to `server_port` open (it goes once the client's reset arrives, accepted or not).
bool ServerEndOpen(std::uint16_t server_port, std::uint16_t client_port) {
  char local[8], remote[8];
  std::snprintf(local, sizeof local, ":%04X", server_port);
  std::snprintf(remote, sizeof remote, ":%04X", client_port);
  std::ifstream table("/proc/net/tcp");
  for (std::string sl, local_address, rem_address, rest; table >> sl >> local_address >> rem_address;) {
    if (local_address.ends_with(local) && rem_address.ends_with(remote)) return true;
    std::getline(table, rest);
  }
  return false;
}

// A client that resets its connection before the server even accepts it: the connection's
// request is still read, waits for the busy worker and is dropped, and its line names the client
// by the address the accept gave. The one I/O thread is held by an inline request meanwhile.
TEST(ServerQueue, TheLineOfARequestWhoseClientLeftNamesItsAddress) {
  Held held;
  std::promise<void> io_held, release_io;
  auto released = release_io.get_future().share();
  RunningServer server(
      [&](http::Context& ctx) {
        if (ctx.path != "/hold-io") return held(ctx);
        io_held.set_value();
        released.wait_for(30s);  // bounded only so that a failing test ends
        ctx.text(200, ctx.path);
      },
      OneWorker(), http::AdmissionTest([](http::Context& ctx) {
        return http::Admission{ctx.path == "/hold-io" ? http::Admission::Run::kInline : http::Admission::Run::kWorker};
      }));
  auto worker_holder = Hold(server);
  ASSERT_TRUE(held.WaitHolding(1));
  auto io_holder = std::async(std::launch::async, [port = server.port()] {
    Client client(port);
    return client.Exchange(RequestText("GET", "/hold-io")).message.body();
  });
  ASSERT_EQ(io_held.get_future().wait_for(30s), std::future_status::ready);

  Client leaving(server.port());
  ASSERT_FALSE(leaving.Send(RequestText("GET", "/left-early")));
  const auto client_port = leaving.local_port();
  ASSERT_TRUE(ServerEndOpen(server.port(), client_port));
  leaving.Reset();
  for (int i = 0; i < 3000 && ServerEndOpen(server.port(), client_port); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_FALSE(ServerEndOpen(server.port(), client_port));

  std::string out;
  {
    testsupport::StdPipe stdout_pipe(STDOUT_FILENO);
    release_io.set_value();
    stdout_pipe.ReadUntil(out, "its client left while it waited for a worker\n");
  }
  EXPECT_NE(out.find("http: dropped GET \"/left-early\" from 127.0.0.1 after "), std::string::npos) << out;
  EXPECT_EQ(io_holder.get(), "/hold-io");
  held.Open();
  EXPECT_EQ(worker_holder.get(), "/hold");
  EXPECT_EQ(held.ran(), (std::set<std::string>{"/hold"}));
}

// The same over TLS, where a client that leaves may first say so (a close_notify alert: bytes that
// wait unread), or reset behind a request it pipelined.
TEST(ServerQueue, ATlsRequestWhoseClientLeftIsNeverRun) {
  testsupport::CertificateFiles certificate;
  Held held;
  auto options = OneWorker();
  options.cert_path = certificate.cert.string();
  options.key_path = certificate.key.string();
  RunningServer server(std::ref(held), options);
  auto connected = [&server] {
    auto client = std::make_unique<TlsClient>(server.port());
    EXPECT_EQ(client->Handshake(), "");
    return client;
  };
  auto holder = std::async(std::launch::async, [&] {
    auto client = connected();
    client->Send(RequestText("GET", "/hold"));
    return client->ReadAnswer();
  });
  ASSERT_TRUE(held.WaitHolding(1));
  auto closed = connected();
  ASSERT_TRUE(closed->Send(RequestText("POST", "/closed", "", "insert")));
  ASSERT_TRUE(WaitingReaches(server, 1));
  auto pipelined_reset = connected();
  ASSERT_TRUE(pipelined_reset->Send(RequestText("POST", "/pipelined-reset", "", "insert")));
  ASSERT_TRUE(WaitingReaches(server, 2));
  ASSERT_TRUE(pipelined_reset->Send(RequestText("GET", "/next")));
  closed->Shutdown();
  pipelined_reset->Reset();
  ASSERT_TRUE(WaitingReaches(server, 0));

  held.Open();
  EXPECT_NE(holder.get().find("/hold"), std::string::npos);
  EXPECT_EQ(held.ran(), (std::set<std::string>{"/hold"}));
}

// Requests of the lane for long waits take no worker from the others, nor the other way round.
TEST(ServerQueue, TheLaneForLongWaitsAndTheWorkersDoNotStarveEachOther) {
  Held held;
  http::Router router;
  auto root = router.Root();
  auto handler = [&](http::Context& ctx) { held(ctx); };
  root.GET("/hold-device/:n", handler, http::Blocking::kLongWait);
  root.GET("/device", handler, http::Blocking::kLongWait);
  root.GET("/hold-db", handler);
  root.GET("/db", handler);
  auto options = OneWorker();
  options.long_wait_workers = 2;
  RunningServer server(router, options);

  auto device_one = Hold(server, "/hold-device/1");
  auto device_two = Hold(server, "/hold-device/2");
  ASSERT_TRUE(held.WaitHolding(2));
  Client db(server.port());
  EXPECT_EQ(db.Exchange(RequestText("GET", "/db")).message.body(), "/db");  // while the lane is full

  auto db_held = Hold(server, "/hold-db");
  ASSERT_TRUE(held.WaitHolding(3));
  Client device(server.port());
  ASSERT_FALSE(device.Send(RequestText("GET", "/device")));
  ASSERT_TRUE(WaitingReaches(server, 1));  // the lane is full: it waits there
  held.Open();
  EXPECT_EQ(device.Read().message.body(), "/device");
  EXPECT_EQ(device_one.get(), "/hold-device/1");
  EXPECT_EQ(device_two.get(), "/hold-device/2");
  EXPECT_EQ(db_held.get(), "/hold-db");
}

}  // namespace
