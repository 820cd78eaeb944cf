/*
 * Runs a small HTTP server on one background thread, which takes one connection at a time and one
 * request per connection. Loop accepts, Serve puts plain sockets and TLS behind the same two
 * functions, and ServeHttp reads the request, records it and sends what the handler returns. The
 * recorded requests are shared with the test's thread under mu_, and the handler runs on the
 * server's thread.
 */
#include "support/fake_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "support/self_signed.hpp"

namespace fakehttp {
namespace {

// The port is left at 0, so the kernel picks a free one, which getsockname reads back for the
// caller.
int Listen(int* port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0)
    throw std::runtime_error("fake http server: cannot listen");
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return fd;
}

Request ParseHead(const std::string& head) {
  Request r;
  std::istringstream in(head);
  std::string line;
  std::getline(in, line);
  std::istringstream first(line);
  first >> r.method >> r.target;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) r.header_lines.push_back(line);
  }
  return r;
}

std::shared_ptr<void> SelfSignedContext() {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  // The context keeps its own references to the certificate and key, so made can go at the return.
  testsupport::SelfSigned made;
  SSL_CTX_use_certificate(ctx, made.cert.get());
  SSL_CTX_use_PrivateKey(ctx, made.key.get());
  return std::shared_ptr<void>(ctx, [](void* c) { SSL_CTX_free(static_cast<SSL_CTX*>(c)); });
}

}  // namespace

std::string Request::header(const std::string& name) const {
  for (const auto& line : header_lines) {
    auto colon = line.find(':');
    // A colon at exactly name.size() means both names are equally long, so the comparison stays
    // inside the line. A line without a colon is skipped too.
    if (colon != name.size() || !std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      continue;
    std::size_t from = line.find_first_not_of(' ', colon + 1);
    return from == std::string::npos ? "" : line.substr(from);
  }
  return "";
}

Server::Server(int status, std::string body, Transport transport)
    : Server(
          [status, body = std::move(body)](const Request&) {
            return Reply{status, body};
          },
          transport) {}

Server::Server(Handler handler, Transport transport) : handler_(std::move(handler)) {
  if (transport == Transport::kSelfSignedTls) tls_ = SelfSignedContext();
  listener_ = Listen(&port_);
  // Started last, since Loop reads tls_ and listener_ without a lock.
  thread_ = std::thread([this] { Loop(); });
}

// The join comes before the close, so Loop does not poll a closed descriptor. An idle Loop sees
// stop_ within about 50 ms.
Server::~Server() {
  stop_ = true;
  thread_.join();
  ::close(listener_);
}

std::vector<Request> Server::requests() {
  std::lock_guard lock(mu_);
  return requests_;
}

void Server::Loop() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    Serve(client);
    ::close(client);
  }
}

void Server::Serve(int client) {
  SSL* ssl = nullptr;
  if (tls_) {
    ssl = SSL_new(static_cast<SSL_CTX*>(tls_.get()));
    SSL_set_fd(ssl, client);
    // A client that rejects the certificate ends here, and no request is recorded.
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      return;
    }
  }
  auto recv = [&](char* buf, int len) -> ssize_t {
    return ssl ? SSL_read(ssl, buf, len) : ::recv(client, buf, len, 0);
  };
  auto send = [&](const std::string& s) {
    if (ssl)
      SSL_write(ssl, s.data(), static_cast<int>(s.size()));
    else
      ::send(client, s.data(), s.size(), MSG_NOSIGNAL);
  };
  ServeHttp(recv, send);
  if (ssl) SSL_shutdown(ssl), SSL_free(ssl);
}

template <class Recv, class Send>
void Server::ServeHttp(Recv recv, Send send) {
  std::string head;
  char buf[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = recv(buf, sizeof buf);
    if (n <= 0) return;
    head.append(buf, n);
    if (head[0] < 'A' || head[0] > 'Z') return;  // not HTTP (a TLS hello, say): hang up
  }
  std::size_t end = head.find("\r\n\r\n");
  Request request = ParseHead(head.substr(0, end));
  request.body = head.substr(end + 4);
  // A missing header counts as length 0, and a length above 1 << 20 is cut to that. With
  // Content-Length 5 and 8 bytes received, the resize below keeps 5; a client that closes early
  // leaves a shorter body.
  std::size_t length =
      std::min<std::size_t>(std::strtoul(request.header("Content-Length").c_str(), nullptr, 10), 1 << 20);
  while (request.body.size() < length) {
    ssize_t n = recv(buf, sizeof buf);
    if (n <= 0) break;
    request.body.append(buf, n);
  }
  request.body.resize(std::min(request.body.size(), length));
  {
    // Recorded before the handler runs, so a client that has its reply finds its request in
    // requests(). The lock ends with this block, so a blocking handler does not hold up
    // requests().
    std::lock_guard lock(mu_);
    requests_.push_back(request);
  }
  Reply answer = handler_(request);
  std::string reply = "HTTP/1.1 " + std::to_string(answer.status) + " X\r\nContent-Type: application/json" +
                      "\r\nContent-Length: " + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n" +
                      answer.body;
  send(reply);
}

int ClosedPort() {
  int port = 0;
  int fd = Listen(&port);
  ::close(fd);
  return port;
}

}  // namespace fakehttp
