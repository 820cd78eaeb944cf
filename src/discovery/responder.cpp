#include "discovery/responder.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/console.hpp"
#include "discovery/datagram.hpp"

namespace mdns {
namespace {

std::string ListenError(std::int64_t port, const char* step, int err) {
  return "listen udp :" + std::to_string(port) + ": " + step + ": " + std::strerror(err);
}

// A UDP socket on all local addresses: IPv6 taking IPv4 as well, or IPv4 alone on a host
// without IPv6.
e::Result<int> OpenSocket(std::int64_t port) {
  if (port < 0 || port > 65535) return e::Error{"listen udp :" + std::to_string(port) + ": invalid port"};
  int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    int off = 0;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    a.sin6_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    int err = errno;
    ::close(fd);
    return e::Error{ListenError(port, "bind", err)};
  }
  if (errno != EAFNOSUPPORT) return e::Error{ListenError(port, "socket", errno)};
  fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return e::Error{ListenError(port, "socket", errno)};
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  int err = errno;
  ::close(fd);
  return e::Error{ListenError(port, "bind", err)};
}

std::vector<std::uint8_t> SenderBytes(const sockaddr_storage& from) {
  if (from.ss_family == AF_INET6) {
    auto* p = reinterpret_cast<const std::uint8_t*>(&reinterpret_cast<const sockaddr_in6*>(&from)->sin6_addr);
    return {p, p + 16};
  }
  auto* p = reinterpret_cast<const std::uint8_t*>(&reinterpret_cast<const sockaddr_in*>(&from)->sin_addr);
  return {p, p + 4};
}

}  // namespace

e::Result<Responder> Responder::Open(std::string servicename, std::int64_t port, NetSource net) {
  auto interfaces = net.interfaces();
  if (!interfaces) return e::Error{"net.Interfaces failed, err: " + interfaces.error().message};
  auto fd = OpenSocket(port);
  if (!fd) return fd.error();
  return Responder(*fd, std::move(servicename), std::move(net), std::move(*interfaces));
}

Responder::Responder(int fd, std::string servicename, NetSource net, std::vector<Interface> interfaces)
    : fd_(fd), servicename_(std::move(servicename)), net_(std::move(net)), interfaces_(std::move(interfaces)) {}

Responder::Responder(Responder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      servicename_(std::move(other.servicename_)),
      net_(std::move(other.net_)),
      interfaces_(std::move(other.interfaces_)) {}

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    servicename_ = std::move(other.servicename_);
    net_ = std::move(other.net_);
    interfaces_ = std::move(other.interfaces_);
  }
  return *this;
}

Responder::~Responder() {
  if (fd_ >= 0) ::close(fd_);
}

std::uint16_t Responder::port() const {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
}

AddressTable Responder::CurrentAddresses() const {
  AddressTable table;
  for (const auto& iface : interfaces_)
    if (iface.up) table.push_back(net_.addresses(iface));
  return table;
}

std::optional<std::string> Responder::ServeOne() {
  RecvBuffer buffer{};
  sockaddr_storage from{};
  socklen_t from_len = sizeof from;
  ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &from_len);
  if (n < 0 || !AsksFor(buffer, servicename_)) return std::nullopt;
  auto chosen = ChooseAddress(CurrentAddresses(), SenderBytes(from));
  if (!chosen) return std::nullopt;
  std::string answer = "ip:" + Dotted(*chosen);
  ::sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), from_len);
  return answer;
}

void Mdns(const std::string& servicename, std::int64_t port) {
  auto responder = Responder::Open(servicename, port, HostNet());
  if (!responder) {
    logging::WriteStdout(responder.error().message);
    std::exit(1);
  }
  for (;;) responder->ServeOne();
}

}  // namespace mdns
