#pragma once
// A TCP relay on 127.0.0.1 in front of a peer (or the peer's fake) that plays the peer's
// failures on demand: gone, silent, hanging up mid-answer, trickling, talking nonsense. Set back
// to kNone, it passes bytes again on the same port, as a peer that has come back.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

enum class Fault {
  kNone,            // bytes pass both ways
  kRefuse,          // nothing listens on the port; open connections are dropped
  kSilent,          // connections are taken and nothing moves, on open connections too
  kCloseMidAnswer,  // the first half of the peer's first answer passes, then the connection closes
  kSlow,            // the peer's answer passes one byte per interval
  kGarbage,         // the peer is not asked: the client gets bytes of no protocol, then a close
};

class FaultProxy {
 public:
  FaultProxy(std::string upstream_host, std::uint16_t upstream_port,
             std::chrono::milliseconds slow_interval = std::chrono::seconds(1));
  ~FaultProxy();
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  std::uint16_t port() const { return port_; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Takes effect before it returns: with kRefuse the port no longer listens, with any other
  // fault it listens again.
  void Set(Fault fault);
  // Connections taken so far.
  int accepted() const { return accepted_; }

 private:
  void AcceptLoop();
  void ApplyListening(bool listen);
  void Relay(int client);
  void SendGarbage(int client);
  // Moves one read of the peer's answer to the client as the fault says; false to close.
  bool Answer(int server, int client, bool& cut);

  std::string upstream_host_;
  std::uint16_t upstream_port_;
  std::chrono::milliseconds slow_interval_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<Fault> fault_{Fault::kNone};
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::mutex mu_;
  std::condition_variable applied_cv_;
  Fault applied_ = Fault::kNone;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

// The bytes kGarbage sends: fixed, of no protocol, with NULs and line ends among them.
std::string GarbageBytes();

}  // namespace testsupport
