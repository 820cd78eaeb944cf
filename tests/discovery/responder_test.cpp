/*
 * Exercises the discovery responder over real loopback UDP sockets, mostly with a scripted view of
 * the host's interfaces. FakeNet supplies that view through two callbacks, Client sends datagrams
 * and reads replies, and the fixture opens a responder on a port the system picks. Tests either
 * take one datagram at a time with ServeOne or move the responder into a ResponderThread and talk
 * to it from outside.
 */
#include "discovery/responder.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stop_token>
#include <thread>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A host that has a loopback interface, an interface that is down but would match best, and
// an address sharing three octets with ::1 taken by its last four bytes (0.0.0.1).
discovery::NetSource FakeNet(int* address_reads = nullptr) {
  discovery::NetSource net;
  net.interfaces = [] {
    return e::Result<std::vector<discovery::Interface>>(
        std::vector<discovery::Interface>{{"lo", true}, {"down0", false}, {"eth0", true}});
  };
  net.addresses = [address_reads](const discovery::Interface& i) -> std::vector<discovery::Address> {
    if (address_reads) ++*address_reads;
    if (i.name == "lo") return {{{127, 0, 0, 1}, true}};
    if (i.name == "down0") return {{{0, 0, 0, 1}, true}};
    return {{{10, 0, 0, 5}, true}, {{0, 0, 0, 5}, true}};
  };
  return net;
}

// A client socket with a safety limit on receives, so a broken responder cannot hang the test.
struct Client {
  int fd = -1;
  bool ok = false;
  // A constructor cannot use ASSERT, so failure is left in ok, and each test decides whether to
  // skip or fail.
  explicit Client(int family) {
    fd = ::socket(family, SOCK_DGRAM, 0);
    timeval tv{5, 0};
    ok = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
  }
  ~Client() {
    if (fd >= 0) ::close(fd);
  }
  // A colon in the text selects IPv6, so the address must suit the family the client was opened
  // with. True means that the whole payload was accepted as one datagram.
  bool SendTo(const char* loopback, std::uint16_t port, const std::string& payload) {
    // Large enough for either address family; len then tells the kernel how much of it is used.
    sockaddr_storage a{};
    socklen_t len;
    if (std::string(loopback).find(':') != std::string::npos) {
      auto* p = reinterpret_cast<sockaddr_in6*>(&a);
      p->sin6_family = AF_INET6, p->sin6_port = htons(port);
      inet_pton(AF_INET6, loopback, &p->sin6_addr);
      len = sizeof *p;
    } else {
      auto* p = reinterpret_cast<sockaddr_in*>(&a);
      p->sin_family = AF_INET, p->sin_port = htons(port);
      inet_pton(AF_INET, loopback, &p->sin_addr);
      len = sizeof *p;
    }
    return ::sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&a), len) ==
           static_cast<ssize_t>(payload.size());
  }
  // Waits up to the five-second limit. A timeout gives "<nothing>", which stays distinct from an
  // empty datagram.
  std::string Receive() {
    char buf[128];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    return n < 0 ? "<nothing>" : std::string(buf, n);
  }
  // Looks without waiting, so an empty result proves silence only once the responder has finished
  // with the datagram.
  std::string Pending() {
    char buf[128];
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    return n < 0 ? "" : std::string(buf, n);
  }
};

class ResponderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the system pick a free port, so tests do not collide; port() then reports the
    // real one.
    auto r = discovery::Responder::Open("equipment", 0, FakeNet(&address_reads_));
    ASSERT_TRUE(r.ok()) << r.error().message;
    responder_.emplace(std::move(*r));
    ASSERT_NE(responder_->port(), 0);
  }
  // Declared before responder_ and so destroyed after it: the responder's address callback holds a
  // pointer to this counter.
  int address_reads_ = 0;
  std::optional<discovery::Responder> responder_;
};

TEST_F(ResponderTest, AnswersIpv6LoopbackSenderEndToEnd) {
  Client c(AF_INET6);
  if (!c.ok || !c.SendTo("::1", responder_->port(), "ping")) GTEST_SKIP() << "no IPv6 loopback";
  EXPECT_EQ(responder_->ServeOne(), std::nullopt);  // no name: nothing sent
  // A datagram without the name is dropped before any address is looked up.
  EXPECT_EQ(address_reads_, 0);

  // 25 bytes, the name from byte 18 on: past the 20 bytes read.
  ASSERT_TRUE(c.SendTo("::1", responder_->port(), "12345678901234567equipment"));
  EXPECT_EQ(responder_->ServeOne(), std::nullopt);
  ASSERT_TRUE(c.SendTo("::1", responder_->port(), "Equipment"));
  EXPECT_EQ(responder_->ServeOne(), std::nullopt);

  // The name ends at byte 16, inside the 20 bytes read, so the tail beyond them does no harm.
  ASSERT_TRUE(c.SendTo("::1", responder_->port(), "who is equipment? and a long tail"));
  EXPECT_EQ(responder_->ServeOne(), "ip:0.0.0.5");
  EXPECT_EQ(c.Receive(), "ip:0.0.0.5");
  EXPECT_EQ(address_reads_, 2);  // the up interfaces, read afresh for the datagram
  EXPECT_EQ(c.Pending(), "");
}

TEST_F(ResponderTest, Ipv4SenderWithNoSharedOctetGetsNothing) {
  Client c(AF_INET);
  ASSERT_TRUE(c.ok && c.SendTo("127.0.0.1", responder_->port(), "equipment"));
  // 127.0.0.1 is met only as a loopback address, which is never answered; 10.0.0.5 shares nothing.
  EXPECT_EQ(responder_->ServeOne(), std::nullopt);
  // The addresses were read, so the name did match and the silence comes from the address choice.
  EXPECT_EQ(address_reads_, 2);
  EXPECT_EQ(c.Pending(), "");
}

TEST(ResponderStart, PortInUseIsAnErrorValue) {
  int blocker = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(blocker, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // Bound to port 0 on every IPv4 address; getsockname then writes the port the system chose back
  // into a.
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ::getsockname(blocker, reinterpret_cast<sockaddr*>(&a), &len);
  const int port = ntohs(a.sin_port);

  // Must run while the blocker still holds the port. The blocker is closed before the assertions,
  // so a failing one cannot leak it.
  auto r = discovery::Responder::Open("equipment", port, FakeNet());
  ::close(blocker);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "listen udp :" + std::to_string(port) + ": bind: Address already in use");
}

TEST(ResponderStart, InterfaceListFailureAndBadPort) {
  auto net = FakeNet();
  // Open asks for the interface list itself, so this failure shows at start and not with the first
  // datagram.
  net.interfaces = [] { return e::Result<std::vector<discovery::Interface>>(e::Error{"netlink refused"}); };
  auto r = discovery::Responder::Open("equipment", 0, net);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "net.Interfaces failed, err: netlink refused");

  // Above the highest port, 65535. The message shows the number as given; cut to 16 bits it would
  // have become 4464.
  auto bad = discovery::Responder::Open("equipment", 70000, FakeNet());
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "listen udp :70000: invalid port");
}

TEST(ResponderStart, APortThatIsTakenIsRefused) {
  int blocker = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(blocker, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ::getsockname(blocker, reinterpret_cast<sockaddr*>(&a), &len);
  const int port = ntohs(a.sin_port);
  // The same refusal, this time with the host's real interfaces behind the responder.
  auto r = discovery::Responder::Open("equipment", port, discovery::HostNet());
  ::close(blocker);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "listen udp :" + std::to_string(port) + ": bind: Address already in use");
}

TEST(ResponderServe, ReturnsAtOnceForAStopRequestedBefore) {
  auto r = discovery::Responder::Open("equipment", 0, FakeNet());
  ASSERT_TRUE(r.ok()) << r.error().message;
  std::stop_source stop;
  stop.request_stop();
  // Runs on the test's own thread, so getting back from this call is the whole check.
  r->Serve(stop.get_token());
}

// The responder's own thread answers as ServeOne does, and stops within a moment when asked,
// with no datagram coming; its port is free once it is gone.
TEST(ResponderThread, AnswersUntilStoppedAndStopsAtOnce) {
  auto r = discovery::Responder::Open("equipment", 0, FakeNet());
  ASSERT_TRUE(r.ok()) << r.error().message;
  std::optional<discovery::ResponderThread> serving;
  serving.emplace(std::move(*r));
  // Copied out because the port is still needed after serving has been reset.
  const std::uint16_t port = serving->port();
  ASSERT_NE(port, 0);

  Client c(AF_INET6);
  const bool ipv6 = c.ok && c.SendTo("::1", port, "who is equipment?");
  if (ipv6) {
    EXPECT_EQ(c.Receive(), "ip:0.0.0.5");
  }

  const auto asked = std::chrono::steady_clock::now();
  // No datagram is on its way here, so the stop has to wake the waiting thread by itself.
  serving->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
  serving->Stop();  // again: nothing to do

  if (ipv6) {
    ASSERT_TRUE(c.SendTo("::1", port, "who is equipment?"));
    // Pending does not wait, so a wrong answer is given this time to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(c.Pending(), "");  // stopped: no answer
  }
  // Destroying the thread object gives up the port, which the next Open proves by taking the same
  // number.
  serving.reset();
  auto again = discovery::Responder::Open("equipment", port, FakeNet());
  EXPECT_TRUE(again.ok()) << again.error().message;
}

// Going without Stop stops the thread all the same.
TEST(ResponderThread, GoingStopsTheThread) {
  auto r = discovery::Responder::Open("equipment", 0, FakeNet());
  ASSERT_TRUE(r.ok()) << r.error().message;
  const auto start = std::chrono::steady_clock::now();
  { discovery::ResponderThread serving(std::move(*r)); }
  // The inner scope has ended by now, so the measured time includes the destructor's stop.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(HostNet, ListsTheLoopbackInterface) {
  auto list = discovery::HostNet().interfaces();
  ASSERT_TRUE(list.ok()) << list.error().message;
  // The real interfaces differ from machine to machine, so a single loopback address on any of
  // them is enough.
  bool has_loopback_address = false;
  for (const auto& i : *list)
    for (const auto& a : discovery::HostNet().addresses(i)) has_loopback_address |= discovery::IsLoopback(a.ip);
  EXPECT_TRUE(has_loopback_address);
}

}  // namespace
