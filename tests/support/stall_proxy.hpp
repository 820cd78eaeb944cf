#pragma once
// A TCP relay on 127.0.0.1 in front of another address that can stop passing bytes at will, so a
// test sees a peer that stalls the way a stopped server does: connections stay open, nothing moves.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class StallProxy {
 public:
  StallProxy(std::string upstream_host, std::uint16_t upstream_port);
  ~StallProxy();
  StallProxy(const StallProxy&) = delete;
  StallProxy& operator=(const StallProxy&) = delete;

  std::uint16_t port() const { return port_; }
  // While stalled, accepted connections and bytes already on their way wait; nothing is relayed.
  void Stall(bool stalled) { stalled_ = stalled; }

 private:
  void AcceptLoop();
  void Relay(int client);

  std::string upstream_host_;
  std::uint16_t upstream_port_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stalled_{false};
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace testsupport
