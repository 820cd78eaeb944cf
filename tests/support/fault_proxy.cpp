/*
 * Relays TCP connections from a loopback port to an upstream peer and bends the traffic according
 * to one atomic fault value. An acceptor thread opens or closes the listener to match the fault,
 * reports it as applied to the waiting Set, and starts a Relay thread per accepted client. Relays
 * read the fault again on each round, so a change reaches open connections too. The listener and
 * the thread list are used outside the acceptor only before it starts and after it is joined, so
 * they need no lock.
 */
#include "support/fault_proxy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace testsupport {
namespace {

constexpr auto kTick = std::chrono::milliseconds(10);

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

int ConnectTo(const std::string& host, std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = Loopback(port);
  ::inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const char* data, std::size_t n) {
  for (std::size_t sent = 0; sent < n;) {
    // Without MSG_NOSIGNAL, sending to a side that has hung up would raise SIGPIPE and end the
    // test process; here it is an error that ends the relay.
    ssize_t m = ::send(fd, data + sent, n - sent, MSG_NOSIGNAL);
    if (m <= 0) return false;
    sent += std::size_t(m);
  }
  return true;
}

// Moves what one side has to the other; false when either side is gone.
bool Pass(int from, int to) {
  char buf[16384];
  ssize_t n = ::recv(from, buf, sizeof buf, 0);
  return n > 0 && SendAll(to, buf, std::size_t(n));
}

bool Readable(int fd, std::chrono::milliseconds wait) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, int(wait.count())) > 0;
}

}  // namespace

std::string GarbageBytes() {
  std::string bytes = "\x7f\x01\x00 *&^ no protocol \r\n\r\n";
  bytes.push_back('\0');
  // A xorshift generator with a fixed seed, so each call yields the same bytes. The seed must not
  // be zero: a zero state would stay zero.
  std::uint32_t x = 2463534242u;
  while (bytes.size() < 600) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes.push_back(char(x & 0xff));
  }
  return bytes;
}

FaultProxy::FaultProxy(std::string upstream_host, std::uint16_t upstream_port, std::chrono::milliseconds slow_interval)
    : upstream_host_(std::move(upstream_host)), upstream_port_(upstream_port), slow_interval_(slow_interval) {
  ApplyListening(true);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

FaultProxy::~FaultProxy() {
  stop_ = true;
  acceptor_.join();
  ApplyListening(false);
  for (auto& t : threads_) t.join();
}

void FaultProxy::Set(Fault fault) {
  std::unique_lock lock(mu_);
  fault_ = fault;
  if (!applied_cv_.wait_for(lock, std::chrono::seconds(5), [&] { return applied_ == fault; }))
    throw std::runtime_error("fault proxy: the fault was not applied");
}

void FaultProxy::ApplyListening(bool listen) {
  if (!listen) {
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
    return;
  }
  if (listener_ >= 0) return;
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // port_ is 0 on the first call, so the kernel picks a free port; later calls bind the remembered
  // one, which SO_REUSEADDR allows while old connections linger in TIME_WAIT.
  sockaddr_in addr = Loopback(port_);
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    throw std::runtime_error("fault proxy: cannot listen");
  }
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  listener_ = fd;
}

void FaultProxy::AcceptLoop() {
  while (!stop_) {
    const Fault fault = fault_;
    ApplyListening(fault != Fault::kRefuse);
    {
      std::lock_guard lock(mu_);
      // Published after the listener was changed, so Set cannot return while the port is still in
      // its former state.
      applied_ = fault;
    }
    applied_cv_.notify_all();
    if (listener_ < 0 || !Readable(listener_, kTick)) {
      if (listener_ < 0) std::this_thread::sleep_for(kTick);
      continue;
    }
    int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    ++accepted_;
    threads_.emplace_back([this, client] { Relay(client); });
  }
}

void FaultProxy::Relay(int client) {
  if (fault_ == Fault::kGarbage) {
    SendGarbage(client);
    ::close(client);
    return;
  }
  int server = -1;
  bool cut = false;
  while (!stop_ && !cut) {
    const Fault fault = fault_;
    if (fault == Fault::kRefuse || fault == Fault::kGarbage) break;
    if (fault == Fault::kSilent) {
      std::this_thread::sleep_for(kTick);
      continue;
    }
    // The upstream is contacted once the fault lets bytes pass, so a connection that is silent
    // from its start does not reach the peer until then.
    if (server < 0 && (server = ConnectTo(upstream_host_, upstream_port_)) < 0) break;
    pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    if (::poll(p, 2, int(kTick.count())) <= 0) continue;
    if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) && !Pass(client, server)) break;
    if ((p[1].revents & (POLLIN | POLLHUP | POLLERR)) && !Answer(server, client, cut)) break;
  }
  if (server >= 0) ::close(server);
  ::close(client);
}

bool FaultProxy::Answer(int server, int client, bool& cut) {
  char buf[16384];
  ssize_t n = ::recv(server, buf, sizeof buf, 0);
  if (n <= 0) return false;
  const Fault fault = fault_;
  if (fault == Fault::kCloseMidAnswer) {
    // A read of 101 bytes passes 50; a single byte passes none.
    SendAll(client, buf, std::size_t(n) / 2);
    cut = true;
    return false;
  }
  if (fault != Fault::kSlow) return SendAll(client, buf, std::size_t(n));
  for (ssize_t i = 0; i < n; ++i) {
    if (!SendAll(client, buf + i, 1)) return false;
    // Sleeps in steps of at most 10 ms so that stop_ is noticed during a long interval: 25 ms
    // becomes 10, 10 and 5.
    for (auto left = slow_interval_; left.count() > 0; left -= kTick) {
      if (stop_) return false;
      std::this_thread::sleep_for(std::min(left, kTick));
    }
  }
  return true;
}

// Reads what the client says first (a client that waits for the peer to speak gets the bytes
// after a pause), answers nonsense and closes without resetting what was sent.
void FaultProxy::SendGarbage(int client) {
  char buf[16384];
  if (Readable(client, std::chrono::milliseconds(300))) ::recv(client, buf, sizeof buf, 0);
  const std::string garbage = GarbageBytes();
  SendAll(client, garbage.data(), garbage.size());
  ::shutdown(client, SHUT_WR);
  // Closing a socket with unread input makes the kernel send a reset, which can cost the client
  // the garbage. Input is drained first, for at most 20 reads, ending once 10 ms pass without any.
  for (int i = 0; i < 20 && !stop_ && Readable(client, kTick);)
    if (::recv(client, buf, sizeof buf, 0) <= 0) break;
}

}  // namespace testsupport
