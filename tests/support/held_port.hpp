#pragma once
// A TCP port of this machine, held by a socket of the test while it lives: between the test
// choosing the port and using it, nothing else on the machine gets it.
#include <cstdint>

namespace testsupport {

class HeldPort {
 public:
  enum class Use {
    // Bound with address reuse and not listening: a server that reuses addresses (the service's
    // listeners do) can listen on it, and the kernel gives it to no one as a free port.
    kForServer,
    // Listening (nothing is accepted): every other bind of the port fails.
    kTaken,
    // Bound, not listening, no address reuse: connections to it are refused, and no other socket
    // can bind it.
    kRefusing,
  };

  // A port the kernel chose, on every IPv4 interface; throws when no socket can be had.
  explicit HeldPort(Use use);
  ~HeldPort();
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  int fd_;
  std::uint16_t port_ = 0;
};

}  // namespace testsupport
