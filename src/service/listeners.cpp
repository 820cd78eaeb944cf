#include "service/listeners.hpp"

#include <algorithm>
#include <limits>
#include <stop_token>

#include "app/request_scope.hpp"
#include "http/server.hpp"
#include "positioning/serial_loop.hpp"
#include "setting/megabytes.hpp"
#include "store/upload_record.hpp"

namespace service {
namespace {

constexpr std::uint32_t kHeaderLimit = 1048576;
constexpr std::int64_t kDefaultBodyMemory = 512;     // megabytes, for a limit that is not positive
constexpr std::int64_t kDefaultDocumentMemory = 64;  // megabytes, for a limit that is not positive
constexpr std::int64_t kDefaultResultMemory = 512;   // megabytes, for a limit that is not positive
constexpr std::int64_t kDefaultQueueLimit = 1024;    // for a limit that is not positive
// Workers kept, and at most: the others start while every worker is busy (with slow statements,
// say) so that short requests still find one; each may hold a database connection.
constexpr std::size_t kWorkers = 32;
constexpr std::size_t kMaxWorkers = 128;
// The serial exchanges that may wait at once (the one on the port and those waiting for their turn),
// and a few more threads for the requests the hand-over turns away at once.
constexpr std::size_t kSerialLane = positioning::LoopTimings{}.max_waiting + 1 + 4;

std::string Address(std::int64_t port) {
  std::string address = std::to_string(port);
  address.insert(address.begin(), ':');
  return address;
}

std::chrono::seconds NoneWhenNegative(std::chrono::seconds t) { return std::max(t, std::chrono::seconds(0)); }

// What both listeners share: the time-outs of reading a request and writing an answer (on TLS the
// handshake counts as reading), the workers, the queue and the bounds of bodies and answers.
http::ServerOptions SharedOptions(const setting::Server& server, const setting::App& app,
                                  std::chrono::milliseconds request_timeout) {
  http::ServerOptions options;
  options.read_timeout = NoneWhenNegative(server.ReadTimeout);
  options.write_timeout = NoneWhenNegative(server.WriteTimeout);
  options.workers = kWorkers;
  options.max_workers = kMaxWorkers;
  options.long_wait_workers = kSerialLane;
  options.queue_limit = static_cast<std::size_t>(server.QueueLimit > 0 ? server.QueueLimit : kDefaultQueueLimit);
  options.request_timeout = request_timeout;
  options.upload_limit = store::UploadBodyLimit(app);
  options.body_memory_limit = setting::LimitBytes(server.BodyMemoryLimit, kDefaultBodyMemory);
  options.document_limit = setting::LimitBytes(server.DocumentMemoryLimit, kDefaultDocumentMemory);
  options.result_limit = setting::LimitBytes(server.ResultMemoryLimit, kDefaultResultMemory);
  return options;
}

// Serves until the stop request; an error when it could not start.
e::Status Serve(std::int64_t port, http::ServerOptions options, std::shared_ptr<const http::Router> router,
                const std::stop_token& stop) {
  if (port < 0 || port > std::numeric_limits<std::uint16_t>::max()) {
    return e::Error{"listen tcp " + Address(port) + ": invalid port"};
  }
  options.port = static_cast<std::uint16_t>(port);
  options.header_limit = kHeaderLimit;
  http::Server server(
      std::move(options), [router](http::Context& ctx) { app::HandleRequest(*router, ctx); },
      [router](http::Context& ctx) { return router->Admit(ctx); });
  auto listening = server.Listen();
  if (!listening) return listening.error();
  std::stop_callback stop_serving(stop, [&server] { server.Stop(); });
  server.Run();
  return std::nullopt;
}

}  // namespace

Listener PlainListener(const setting::Server& server, const setting::App& app,
                       std::chrono::milliseconds request_timeout, std::shared_ptr<const http::Router> router) {
  http::ServerOptions options = SharedOptions(server, app, request_timeout);
  std::int64_t port = server.HttpPort;
  return Listener{Address(port),
                  [port, options, router](std::stop_token stop) { return Serve(port, options, router, stop); }};
}

Listener TlsListener(const setting::Server& server, const setting::App& app, std::chrono::milliseconds request_timeout,
                     std::shared_ptr<const http::Router> router) {
  http::ServerOptions options = SharedOptions(server, app, request_timeout);
  options.cert_path = server.CrtPath;
  options.key_path = server.KeyPath;
  std::int64_t port = server.HttpsPort;
  return Listener{Address(port), [port, options, router](std::stop_token stop) -> e::Status {
                    // Without both files the server would speak plain HTTP on the TLS port.
                    if (options.cert_path.empty() || options.key_path.empty()) {
                      return e::Error{"certificate or key file not set"};
                    }
                    return Serve(port, options, router, stop);
                  }};
}

}  // namespace service
