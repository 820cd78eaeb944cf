/*
 * Accepts connections on a loopback port and copies bytes both ways between each client and the
 * upstream, unless an atomic flag tells it to hold still. The acceptor thread starts one Relay
 * thread per client. Each relay looks at the stall and stop flags between short waits, so both
 * take effect on open connections without closing them for a stall.
 */
#include "support/stall_proxy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace testsupport {
namespace {

int ConnectTo(const std::string& host, std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  ::inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Moves what one side has to the other; false when either side is gone.
bool Pass(int from, int to) {
  char buf[16384];
  ssize_t n = ::recv(from, buf, sizeof buf, 0);
  if (n <= 0) return false;
  for (ssize_t sent = 0; sent < n;) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a closed
    // peer into an error instead of a SIGPIPE that would end the process.
    ssize_t m = ::send(to, buf + sent, std::size_t(n - sent), MSG_NOSIGNAL);
    if (m <= 0) return false;
    sent += m;
  }
  return true;
}

}  // namespace

StallProxy::StallProxy(std::string upstream_host, std::uint16_t upstream_port)
    : upstream_host_(std::move(upstream_host)), upstream_port_(upstream_port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port in addr is still 0, so the kernel chooses one, and getsockname then tells which.
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listener_, 64) != 0)
    throw std::runtime_error("stall proxy: cannot listen");
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

StallProxy::~StallProxy() {
  // Set before the listener is shut down, so the acceptor, once woken, finds it and leaves its
  // loop. The acceptor is joined before the relays because it is what adds to threads_.
  stop_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  ::close(listener_);
  std::lock_guard lock(mu_);
  for (auto& t : threads_) t.join();
}

void StallProxy::AcceptLoop() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    std::lock_guard lock(mu_);
    threads_.emplace_back([this, client] { Relay(client); });
  }
}

void StallProxy::Relay(int client) {
  int server = -1;
  while (!stop_ && server < 0) {
    // A client accepted during a stall is kept open here, and the upstream is not contacted until
    // the stall ends.
    if (stalled_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    server = ConnectTo(upstream_host_, upstream_port_);
    if (server < 0) break;
  }
  while (!stop_ && server >= 0) {
    // Nothing is read during a stall, so bytes stay in the kernel's socket buffers and are passed
    // on, in order, once it ends.
    if (stalled_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    // A relay already in this poll when a stall begins can still pass what arrives within the 50
    // ms, so a stall is not instant.
    if (::poll(p, 2, 50) <= 0) continue;
    // Hangup and error count as readable, so that Pass runs, sees the end of the stream and closes
    // both sides.
    if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) && !Pass(client, server)) break;
    if ((p[1].revents & (POLLIN | POLLHUP | POLLERR)) && !Pass(server, client)) break;
  }
  if (server >= 0) ::close(server);
  ::close(client);
}

}  // namespace testsupport
