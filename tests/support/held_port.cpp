/*
 * Binds a socket to a port the kernel picks and keeps it open until destruction; the use decides
 * on address reuse and on listening.
 */
#include "support/held_port.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace testsupport {

HeldPort::HeldPort(Use use) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  const int on = 1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  socklen_t len = sizeof addr;
  // Address reuse has to be set before bind to count. The chain stops at the first failure, so
  // errno still belongs to that call.
  const bool held =
      fd_ >= 0 && (use != Use::kForServer || ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0) &&
      ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) == 0 && (use != Use::kTaken || ::listen(fd_, 1) == 0) &&
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
  if (!held) {
    // Read before close, which may overwrite errno.
    std::string why = std::strerror(errno);
    if (fd_ >= 0) ::close(fd_);
    throw std::runtime_error("no port to hold: " + why);
  }
  port_ = ntohs(addr.sin_port);
}

HeldPort::~HeldPort() { ::close(fd_); }

}  // namespace testsupport
