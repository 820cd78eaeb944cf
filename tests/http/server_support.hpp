#pragma once
// Helpers of the HTTP server tests: a server run on its own thread, and a client over a real
// socket whose every operation has a generous deadline, so that a fault fails a test instead of
// hanging it.
#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "http/router.hpp"
#include "http/server.hpp"

namespace testhttp {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

class RunningServer {
 public:
  explicit RunningServer(http::Handler handler, http::ServerOptions options = Loopback(),
                         http::InlineTest runs_inline = nullptr);
  RunningServer(http::Handler handler, http::ServerOptions options, http::AdmissionTest admit);
  // Serves the router as the service does (each request in app::HandleRequest's scope); the router
  // must outlive the server.
  explicit RunningServer(const http::Router& router, http::ServerOptions options = Loopback());
  ~RunningServer();
  std::uint16_t port() const { return port_; }
  std::uint64_t body_memory_held() const { return server_.BodyMemoryHeld(); }
  std::size_t waiting_for_workers() const { return server_.WaitingForWorkers(); }
  static http::ServerOptions Loopback();

 private:
  http::Server server_;
  std::uint16_t port_ = 0;
  void Start();

  std::thread thread_;
};

struct Reply {
  beast::error_code ec;
  bhttp::response<bhttp::string_body> message;
  unsigned status() const { return message.result_int(); }
  std::string header(std::string_view name) const { return std::string(message[name]); }
};

class Client {
 public:
  explicit Client(std::uint16_t port);
  std::uint16_t local_port() const;
  beast::error_code Send(std::string_view bytes);
  // One answer; `head` for the answer to a HEAD request (no body follows its headers).
  Reply Read(bool head = false);
  Reply Exchange(std::string_view request, bool head = false);
  // Waits for the server to end the connection: true when it did (end of stream or reset).
  bool ServerClosed();
  // Ends the connection: with a reset, or with a FIN.
  void Reset();
  void Close();
  // Reads what arrives, `chunk` bytes at a time with a pause after each, until the connection
  // ends or `limit` bytes came; how many bytes came.
  std::size_t ReadSlowly(std::size_t chunk, std::chrono::milliseconds pause, std::size_t limit);

 private:
  template <class Op>
  beast::error_code RunWithDeadline(Op op);

  boost::asio::io_context ioc_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
};

// "METHOD target HTTP/1.1" with Host, the extra header lines (each ending in CRLF) and the body
// with its Content-Length.
std::string RequestText(std::string_view method, std::string_view target, std::string_view extra_headers = "",
                        std::string_view body = "");

}  // namespace testhttp
