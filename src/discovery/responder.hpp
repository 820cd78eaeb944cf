#pragma once
// The discovery responder: answers a UDP datagram naming the service with "ip:" and the
// server's address on the sender's network.
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "discovery/netsource.hpp"
#include "e/result.hpp"
#include "file/handle.hpp"

namespace discovery {

class Responder {
 public:
  // Reads the interface list and opens the socket on the port of all local addresses. The
  // error's text is the message the process ends with.
  static e::Result<Responder> Open(std::string servicename, std::int64_t port, NetSource net);

  Responder(Responder&& other) noexcept = default;
  Responder& operator=(Responder&& other) noexcept = default;

  std::uint16_t port() const;
  // Waits for one datagram and handles it; the answer sent, none when nothing was sent.
  std::optional<std::string> ServeOne();
  // Handles every datagram as ServeOne does until `stop` is requested, and returns at once then
  // (never, for a token that cannot be stopped).
  void Serve(std::stop_token stop);

 private:
  Responder(file::File socket, std::string servicename, NetSource net, std::vector<Interface> interfaces);
  AddressTable CurrentAddresses() const;
  // Reads one datagram (recvfrom with these flags) and answers it.
  std::optional<std::string> Handle(int flags);

  file::File socket_;
  std::string servicename_;
  NetSource net_;
  std::vector<Interface> interfaces_;
};

// A responder serving on a thread of its own until Stop; going, it stops that thread as Stop does.
class ResponderThread {
 public:
  explicit ResponderThread(Responder responder);
  ResponderThread(const ResponderThread&) = delete;
  ResponderThread& operator=(const ResponderThread&) = delete;

  std::uint16_t port() const { return responder_.port(); }
  // Asks the thread to stop and waits for it: it ends at once, or after the datagram it is
  // answering. Later calls do nothing. The socket is closed when this object goes.
  void Stop();

 private:
  Responder responder_;
  std::jthread thread_;  // last: stopped and joined before the responder goes
};

}  // namespace discovery
