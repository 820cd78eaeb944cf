// What each use of a held port lets others do: a server that reuses addresses (as the service's
// listeners do) listens on a port held for it, and nothing else binds any held port.
#include "support/held_port.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using testsupport::HeldPort;

// A socket closed when it goes.
struct Socket {
  explicit Socket(int family) : fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd;
};

// Listens on every interface, both families where IPv6 exists, with address reuse: as the
// service's listeners do.
bool ServerListens(std::uint16_t port) {
  const int on = 1, off = 0;
  Socket s(AF_INET6);
  if (s.fd < 0) {
    Socket v4(AF_INET);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    return ::setsockopt(v4.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
           ::bind(v4.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(v4.fd, 1) == 0;
  }
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_port = htons(port);
  a.sin6_addr = in6addr_any;
  return ::setsockopt(s.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
         ::setsockopt(s.fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) == 0 &&
         ::bind(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(s.fd, 1) == 0;
}

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Binds the loopback address without address reuse.
bool OtherBinds(std::uint16_t port) {
  Socket s(AF_INET);
  sockaddr_in a = Loopback(port);
  return ::bind(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

bool Connects(std::uint16_t port) {
  Socket s(AF_INET);
  sockaddr_in a = Loopback(port);
  return ::connect(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

TEST(HeldPort, EachUseLetsOnlyWhatItSays) {
  struct Case {
    const char* name;
    HeldPort::Use use;
    bool server_listens, other_binds, connects;
  } cases[] = {
      {"for a server", HeldPort::Use::kForServer, true, false, false},
      {"taken", HeldPort::Use::kTaken, false, false, true},
      {"refusing", HeldPort::Use::kRefusing, false, false, false},
  };
  for (const auto& c : cases) {
    HeldPort held(c.use);
    ASSERT_NE(held.port(), 0) << c.name;
    EXPECT_EQ(Connects(held.port()), c.connects) << c.name;
    EXPECT_EQ(OtherBinds(held.port()), c.other_binds) << c.name;
    EXPECT_EQ(ServerListens(held.port()), c.server_listens) << c.name;
  }
}

}  // namespace
