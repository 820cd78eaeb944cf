#pragma once
// The discovery responder: answers a UDP datagram naming the service with "ip:" and the
// server's address on the sender's network.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "discovery/netsource.hpp"
#include "e/result.hpp"

namespace mdns {

class Responder {
 public:
  // Reads the interface list and opens the socket on the port of all local addresses. The
  // error's text is the message the process ends with.
  static e::Result<Responder> Open(std::string servicename, std::int64_t port, NetSource net);

  Responder(Responder&& other) noexcept;
  Responder& operator=(Responder&& other) noexcept;
  ~Responder();

  std::uint16_t port() const;
  // Waits for one datagram and handles it; the answer sent, none when nothing was sent.
  std::optional<std::string> ServeOne();

 private:
  Responder(int fd, std::string servicename, NetSource net, std::vector<Interface> interfaces);
  AddressTable CurrentAddresses() const;

  int fd_ = -1;
  std::string servicename_;
  NetSource net_;
  std::vector<Interface> interfaces_;
};

// Runs the responder for the life of the process; ends the process (status 1) with the message
// on standard output when it cannot start.
[[noreturn]] void Mdns(const std::string& servicename, std::int64_t port);

}  // namespace mdns
