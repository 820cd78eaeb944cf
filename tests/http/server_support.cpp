/*
 * Runs a server on a background thread and drives it from the test's thread through a blocking
 * client. The server is listening before its thread starts, so its port is known and can be
 * connected to as soon as construction ends; destruction stops it and then joins. Each client
 * operation starts one asynchronous call under a deadline and runs the client's own io_context
 * until that call has completed. Errors come back as codes, except that a failed listen or connect
 * throws from the constructor.
 */
#include "http/server_support.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <vector>

#include "app/request_scope.hpp"

namespace testhttp {

namespace net = boost::asio;
// Applies to each operation anew, not to a whole test.
constexpr std::chrono::seconds kDeadline{60};

RunningServer::RunningServer(http::Handler handler, http::ServerOptions options, http::InlineTest runs_inline)
    : server_(std::move(options), std::move(handler), std::move(runs_inline)) {
  Start();
}

RunningServer::RunningServer(http::Handler handler, http::ServerOptions options, http::AdmissionTest admit)
    : server_(std::move(options), std::move(handler), std::move(admit)) {
  Start();
}

// Naming http::AdmissionTest selects the constructor that takes an admission test. Both lambdas
// hold the router by reference.
RunningServer::RunningServer(const http::Router& router, http::ServerOptions options)
    : RunningServer([&router](http::Context& ctx) { app::HandleRequest(router, ctx); }, std::move(options),
                    http::AdmissionTest([&router](http::Context& ctx) { return router.Admit(ctx); })) {}

// Listening comes first so that a failure throws on the caller's thread, before there is a thread
// to join.
void RunningServer::Start() {
  auto port = server_.Listen();
  if (!port) throw std::runtime_error(port.error().message);
  port_ = *port;
  thread_ = std::thread([this] { server_.Run(); });
}

// Stop has to come before join, which waits for Run to return; a thread still joinable when
// destroyed would terminate the process.
RunningServer::~RunningServer() {
  server_.Stop();
  thread_.join();
}

http::ServerOptions RunningServer::Loopback() {
  http::ServerOptions options;
  options.address = "127.0.0.1";
  options.io_threads = 2;
  options.workers = 8;
  return options;
}

Client::Client(std::uint16_t port) : stream_(ioc_) {
  auto ec = RunWithDeadline([&](auto done) {
    stream_.async_connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port),
                          [done](beast::error_code e) { done(e); });
  });
  if (ec) throw std::runtime_error("connect: " + ec.message());
}

// On an error the endpoint is a default one, so the result is 0.
std::uint16_t Client::local_port() const {
  beast::error_code ec;
  return stream_.socket().local_endpoint(ec).port();
}

// Turns one asynchronous operation into a blocking call. The deadline is set before the operation
// starts, since it covers operations begun afterwards. Each run ends when the context is out of
// work and leaves it stopped, so without restart the next run would return at once. The callback
// may hold `result` by reference because run returns only after the handlers are done.
template <class Op>
beast::error_code Client::RunWithDeadline(Op op) {
  beast::error_code result;
  stream_.expires_after(kDeadline);
  op([&result](beast::error_code ec) { result = ec; });
  ioc_.restart();
  ioc_.run();
  return result;
}

beast::error_code Client::Send(std::string_view bytes) {
  return RunWithDeadline([&](auto done) {
    net::async_write(stream_, net::buffer(bytes.data(), bytes.size()),
                     [done](beast::error_code ec, std::size_t) { done(ec); });
  });
}

// A new parser serves each answer, while buffer_ outlives the call because a read may take in
// bytes of the following answer. The body limit is lifted for large bodies. The message is taken
// only from a complete parse; otherwise the reply holds just the error.
Reply Client::Read(bool head) {
  Reply reply;
  bhttp::response_parser<bhttp::string_body> parser;
  parser.body_limit(boost::none);
  parser.skip(head);
  reply.ec = RunWithDeadline([&](auto done) {
    bhttp::async_read(stream_, buffer_, parser, [done](beast::error_code ec, std::size_t) { done(ec); });
  });
  if (!reply.ec) reply.message = parser.release();
  return reply;
}

Reply Client::Exchange(std::string_view request, bool head) {
  if (auto ec = Send(request)) return Reply{ec, {}};
  return Read(head);
}

// Bytes that still arrive are read and thrown away, so no answer can be read after this. Each read
// gets a fresh deadline.
bool Client::ServerClosed() {
  char sink[4096];
  for (;;) {
    std::size_t got = 0;
    auto ec = RunWithDeadline([&](auto done) {
      stream_.async_read_some(net::buffer(sink), [done, &got](beast::error_code e, std::size_t n) {
        got = n;
        done(e);
      });
    });
    if (ec == net::error::eof || ec == net::error::connection_reset) return true;
    if (ec) return false;  // the deadline passed with the connection still open
  }
}

void Client::Reset() {
  beast::error_code ignored;
  // A linger time of zero makes close drop unsent data and send a reset.
  stream_.socket().set_option(net::socket_base::linger(true, 0), ignored);
  stream_.socket().close(ignored);
}

void Client::Close() {
  beast::error_code ignored;
  stream_.socket().close(ignored);
}

// The limit is checked between reads, so the total can pass it by up to chunk - 1 bytes: with
// chunk 1000 and limit 2500, full reads end at 3000. Bytes delivered along with an error still
// count. `chunk` must be above zero, as only bytes read move the total.
std::size_t Client::ReadSlowly(std::size_t chunk, std::chrono::milliseconds pause, std::size_t limit) {
  std::vector<char> sink(chunk);
  std::size_t total = 0;
  while (total < limit) {
    std::size_t got = 0;
    auto ec = RunWithDeadline([&](auto done) {
      stream_.async_read_some(net::buffer(sink), [done, &got](beast::error_code e, std::size_t n) {
        got = n;
        done(e);
      });
    });
    total += got;
    if (ec) break;
    std::this_thread::sleep_for(pause);
  }
  return total;
}

std::string RequestText(std::string_view method, std::string_view target, std::string_view extra_headers,
                        std::string_view body) {
  std::string text;
  text.append(method).append(" ").append(target).append(" HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  text.append(extra_headers);
  // POST and PUT state their length even when empty, as "Content-Length: 0"; other methods do so
  // only with a body.
  if (!body.empty() || method == "POST" || method == "PUT")
    text.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n");
  text.append("\r\n").append(body);
  return text;
}

}  // namespace testhttp
