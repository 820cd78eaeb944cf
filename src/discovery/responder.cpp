/*
 * Answers UDP requests that name the service with the local address nearest to the sender. Open
 * reads the interface list once and binds the socket; Handle then takes a datagram through the
 * name check, the address choice and the reply. Serve repeats that between polls until a stop is
 * requested, and ResponderThread runs Serve on its own thread.
 */
#include "discovery/responder.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "discovery/datagram.hpp"

namespace discovery {
namespace {

constexpr int kStopLook = 200;  // milliseconds

// Gives, for example, "listen udp :9000: bind: " followed by the system's text for the error.
std::string ListenError(std::int64_t port, const char* step, int err) {
  return "listen udp :" + std::to_string(port) + ": " + step + ": " + std::strerror(err);
}

// A UDP socket on all local addresses: IPv6 taking IPv4 as well, or IPv4 alone on a host
// without IPv6.
e::Result<file::File> OpenSocket(std::int64_t port) {
  // Checked before the cast to 16 bits, which would turn 65537 into port 1.
  if (port < 0 || port > 65535) return e::Error{"listen udp :" + std::to_string(port) + ": invalid port"};
  file::File socket(::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (socket.is_open()) {
    // The system's default may be IPv6 only, so the option is cleared explicitly. IPv4 senders
    // then appear as mapped IPv6 addresses, whose last four bytes SenderIpv4 takes.
    int off = 0;
    ::setsockopt(socket.fd(), IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    a.sin6_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(socket.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return socket;
    return e::Error{ListenError(port, "bind", errno)};
  }
  // Only a missing IPv6 family leads to the IPv4 socket; other failures, such as running out of
  // descriptors, are reported.
  if (errno != EAFNOSUPPORT) return e::Error{ListenError(port, "socket", errno)};
  socket = file::File(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket.is_open()) return e::Error{ListenError(port, "socket", errno)};
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(socket.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return socket;
  return e::Error{ListenError(port, "bind", errno)};
}

// The family follows the socket OpenSocket made: 16 bytes from the IPv6 one, 4 from the IPv4 one.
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
  auto socket = OpenSocket(port);
  if (!socket) return socket.error();
  // The source is moved only now, after its interface reader has been called; the responder keeps
  // it to look up addresses for later datagrams.
  return Responder(std::move(*socket), std::move(servicename), std::move(net), std::move(*interfaces));
}

Responder::Responder(file::File socket, std::string servicename, NetSource net, std::vector<Interface> interfaces)
    : socket_(std::move(socket)),
      servicename_(std::move(servicename)),
      net_(std::move(net)),
      interfaces_(std::move(interfaces)) {}

// Asks the socket itself, so that after opening on port 0 the port chosen by the system is
// returned; 0 means the lookup failed.
std::uint16_t Responder::port() const {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  if (::getsockname(socket_.fd(), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
}

// The up flags date from Open, while the addresses are read anew for each matching request: a
// changed address is noticed, an interface brought up later is not.
AddressTable Responder::CurrentAddresses() const {
  AddressTable table;
  for (const auto& iface : interfaces_)
    if (iface.up) table.push_back(net_.addresses(iface));
  return table;
}

// With flags 0 this blocks until a datagram comes. Serve passes MSG_DONTWAIT, because a datagram
// that poll reported may be gone at the read, and blocking there would hold up a stop.
std::optional<std::string> Responder::Handle(int flags) {
  // Zeroed, so that the search after a short datagram meets no leftover bytes. Of a longer
  // datagram only the first 20 bytes arrive, and the rest is discarded.
  RecvBuffer buffer{};
  sockaddr_storage from{};
  socklen_t from_len = sizeof from;
  ssize_t n =
      ::recvfrom(socket_.fd(), buffer.data(), buffer.size(), flags, reinterpret_cast<sockaddr*>(&from), &from_len);
  if (n < 0 || !AsksFor(buffer, servicename_)) return std::nullopt;
  auto chosen = ChooseAddress(CurrentAddresses(), SenderBytes(from));
  if (!chosen) return std::nullopt;
  std::string answer = "ip:" + Dotted(*chosen);
  ::sendto(socket_.fd(), answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), from_len);
  return answer;
}

std::optional<std::string> Responder::ServeOne() { return Handle(0); }

void Responder::Serve(std::stop_token stop) {
  // The stop request wakes the wait through an event descriptor; without one the wait looks at
  // the request every kStopLook.
  file::File wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  // Declared after the descriptor and so destroyed before it; that destruction waits for a
  // callback running on another thread, which keeps the descriptor open during the write. If the
  // stop was requested earlier, the callback runs right here and the loop is not entered.
  std::stop_callback on_stop(stop, [&wake] {
    // An eventfd takes its count as an 8-byte integer.
    const std::uint64_t one = 1;
    if (wake.is_open()) wake.write(std::string_view(reinterpret_cast<const char*>(&one), sizeof one));
  });
  while (!stop.stop_requested()) {
    pollfd ready[2] = {{socket_.fd(), POLLIN, 0}, {wake.fd(), POLLIN, 0}};
    // A time-out or an interrupted poll handles nothing and just goes back to the stop check.
    const int n = ::poll(ready, wake.is_open() ? 2 : 1, wake.is_open() ? -1 : kStopLook);
    // A pending socket error shows as readiness too: the read takes it off.
    if (n > 0 && ready[0].revents != 0) Handle(MSG_DONTWAIT);
  }
}

// The responder is declared before the thread and so is complete when Serve starts. The thread
// holds this object's address, so the object must stay in place.
ResponderThread::ResponderThread(Responder responder)
    : responder_(std::move(responder)), thread_([this](std::stop_token stop) { responder_.Serve(stop); }) {}

void ResponderThread::Stop() {
  thread_.request_stop();
  // After the first join the thread is no longer joinable, and joining it again would throw.
  if (thread_.joinable()) thread_.join();
}

}  // namespace discovery
