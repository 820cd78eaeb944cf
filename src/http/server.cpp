#include "http/server.hpp"

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "http/session.hpp"
#include "http/tls_context.hpp"
#include "http/worker_pool.hpp"

namespace http {

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// By default a quarter of the processors, at least two: the I/O threads only move bytes (the
// handlers run on the workers), and a few busy ones sleep and wake less often per request than
// one per processor.
std::size_t IoThreads(const ServerOptions& options) {
  if (options.io_threads > 0) return options.io_threads;
  return std::max(2u, std::thread::hardware_concurrency() / 4);
}

// The loop of the I/O thread that runs this code, if it is one.
thread_local net::io_context* current_loop = nullptr;

// Runs its function once: when called, or else when dropped by a loop that stops first.
class RunOnce {
 public:
  explicit RunOnce(std::function<void()> fn) : fn_(std::move(fn)) {}
  RunOnce(RunOnce&& other) noexcept : fn_(std::exchange(other.fn_, nullptr)) {}
  RunOnce& operator=(RunOnce&&) = delete;
  ~RunOnce() {
    if (fn_) fn_();
  }
  void operator()() { std::exchange(fn_, nullptr)(); }

 private:
  std::function<void()> fn_;
};

// An inline test as an admission test: every request is read whole, then handled inline or on a
// worker; a failing test sends it to a worker.
AdmissionTest AdmitByInlineTest(InlineTest runs_inline) {
  if (!runs_inline) return nullptr;
  return [runs_inline = std::move(runs_inline)](Context& ctx) {
    bool inline_run = false;
    try {
      inline_run = runs_inline(ctx);
    } catch (const std::exception& ex) {
      console::WriteStderr(std::string("http: inline test failed: ") + ex.what());
    }
    return Admission{inline_run ? Admission::Run::kInline : Admission::Run::kWorker};
  };
}

PoolSize WorkerSize(const ServerOptions& options) {
  return PoolSize{options.workers, options.max_workers, options.queue_limit};
}

std::unique_ptr<WorkerPool> LongWaitLane(const ServerOptions& options) {
  if (options.long_wait_workers == 0) return nullptr;
  return std::make_unique<WorkerPool>(PoolSize{1, options.long_wait_workers, options.queue_limit});
}

}  // namespace

bool AfterReadyWork(std::function<void()> done) {
  if (!current_loop) return false;
  net::post(*current_loop, RunOnce(std::move(done)));
  return true;
}

// One I/O thread's loop: each connection stays on the loop it was given, so none needs a lock.
struct IoLoop {
  net::io_context ioc{1};
  net::executor_work_guard<net::io_context::executor_type> guard = net::make_work_guard(ioc);
};

std::vector<std::unique_ptr<IoLoop>> MakeLoops(std::size_t count) {
  std::vector<std::unique_ptr<IoLoop>> loops;
  for (std::size_t i = 0; i < count; ++i) loops.push_back(std::make_unique<IoLoop>());
  return loops;
}

struct Server::Impl {
  Impl(ServerOptions opts, Handler h, AdmissionTest admission)
      : options(std::move(opts)),
        handler(std::move(h)),
        admit(std::move(admission)),
        budget(options.body_memory_limit),
        loops(MakeLoops(IoThreads(options))),
        acceptor(loops[0]->ioc),
        retry(loops[0]->ioc),
        workers(WorkerSize(options)),
        long_waits(LongWaitLane(options)),
        env{options, handler, admit, budget, workers, long_waits.get()} {}

  e::Result<std::uint16_t> Listen();
  e::Status Bind(tcp::endpoint endpoint, bool* unsupported);
  void Accept();
  void StartSession(tcp::socket socket, const tcp::endpoint& peer);
  void Run();
  void Stop();

  ServerOptions options;
  Handler handler;
  AdmissionTest admit;
  BodyBudget budget;  // before the loops and workers, whose sessions give their bytes back to it
  std::optional<net::ssl::context> tls;
  std::vector<std::unique_ptr<IoLoop>> loops;  // the first one also accepts
  std::size_t next_loop = 0;
  tcp::acceptor acceptor;
  net::steady_timer retry;
  tcp::endpoint accepted_peer;  // of the connection being accepted: one accept at a time
  WorkerPool workers;
  std::unique_ptr<WorkerPool> long_waits;
  SessionEnv env;
};

e::Result<std::uint16_t> Server::Impl::Listen() {
  if (acceptor.is_open()) return e::Error{"the server is listening already"};
  if (options.cert_path.empty() != options.key_path.empty()) return e::Error{"tls needs both a certificate and a key"};
  if (!options.cert_path.empty()) {
    auto loaded = LoadTls(options.cert_path, options.key_path);
    if (!loaded) return loaded.error();
    tls.emplace(std::move(*loaded));
  }
  e::Status bound;
  if (options.address.empty()) {
    bool no_ipv6 = false;
    bound = Bind(tcp::endpoint(tcp::v6(), options.port), &no_ipv6);  // both families where IPv6 exists
    if (bound && no_ipv6) bound = Bind(tcp::endpoint(tcp::v4(), options.port), nullptr);
  } else {
    boost::system::error_code ec;
    auto address = net::ip::make_address(options.address, ec);
    if (ec) return e::Error{"listen address " + options.address + ": " + ec.message()};
    bound = Bind(tcp::endpoint(address, options.port), nullptr);
  }
  if (bound) return *bound;
  Accept();
  return acceptor.local_endpoint().port();
}

// Opens, binds and listens; `unsupported` tells when the address family cannot even be opened.
e::Status Server::Impl::Bind(tcp::endpoint endpoint, bool* unsupported) {
  boost::system::error_code ec;
  auto fail = [&] {
    boost::system::error_code ignored;
    acceptor.close(ignored);
    return e::Error{"listen on " + endpoint.address().to_string() + " port " + std::to_string(endpoint.port()) + ": " +
                    ec.message()};
  };
  acceptor.open(endpoint.protocol(), ec);
  if (ec) {
    if (unsupported) *unsupported = true;
    return fail();
  }
  acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (endpoint.address().is_v6() && endpoint.address().is_unspecified())
    acceptor.set_option(net::ip::v6_only(false), ec);
  acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return fail();
  return std::nullopt;
}

void Server::Impl::Accept() {
  auto& loop = loops[next_loop++ % loops.size()]->ioc;
  // The peer's address comes with the accept itself: asked for later, it is gone once the client
  // reset the connection, though its request may still be read and logged.
  acceptor.async_accept(loop, accepted_peer, [this](boost::system::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
    if (!ec) {
      auto executor = socket.get_executor();
      net::post(executor, [this, socket = std::move(socket), from = accepted_peer]() mutable {
        StartSession(std::move(socket), from);
      });
      return Accept();
    }
    // Out of descriptors or the like: wait a little instead of spinning.
    console::WriteStderr("http: accept: " + ec.message());
    retry.expires_after(std::chrono::milliseconds(100));
    retry.async_wait([this](boost::system::error_code wait_ec) {
      if (!wait_ec) Accept();
    });
  });
}

void Server::Impl::StartSession(tcp::socket socket, const tcp::endpoint& peer) {
  boost::system::error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  if (tls)
    StartTlsSession(std::move(socket), peer, *tls, env);
  else
    StartPlainSession(std::move(socket), peer, env);
}

void Server::Impl::Run() {
  auto serve = [](net::io_context& ioc) {
    current_loop = &ioc;
    struct Leave {
      ~Leave() { current_loop = nullptr; }
    } leave;
    for (;;) {
      try {
        ioc.run();
        return;
      } catch (const std::exception& ex) {
        console::WriteStderr(std::string("http: ") + ex.what());
      }
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < loops.size(); ++i) threads.emplace_back(serve, std::ref(loops[i]->ioc));
  serve(loops[0]->ioc);
  for (auto& t : threads) t.join();
}

void Server::Impl::Stop() {
  for (auto& loop : loops) loop->ioc.stop();
}

Server::Server(ServerOptions options, Handler handler, InlineTest runs_inline)
    : Server(std::move(options), std::move(handler), AdmitByInlineTest(std::move(runs_inline))) {}

Server::Server(ServerOptions options, Handler handler, AdmissionTest admit)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(handler), std::move(admit))) {}

Server::~Server() {
  Stop();
  impl_->workers.Join();
  if (impl_->long_waits) impl_->long_waits->Join();
}

e::Result<std::uint16_t> Server::Listen() { return impl_->Listen(); }

void Server::Run() { impl_->Run(); }

void Server::Stop() { impl_->Stop(); }

std::uint64_t Server::BodyMemoryHeld() const { return impl_->budget.used(); }

std::size_t Server::WaitingForWorkers() const {
  return impl_->workers.queued() + (impl_->long_waits ? impl_->long_waits->queued() : 0);
}

}  // namespace http
