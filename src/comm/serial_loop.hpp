#pragma once
// The serial loop: the only user of the beacon reader's port. It opens the port from the [comm]
// options (again every second while that fails), then serves one exchange at a time: writes the
// request frame for the id a handler offered, collects the reply frame and hands its hexadecimal
// text back. A write or read error closes the port; once it is open again the exchange in
// progress is written again.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "comm/hand_over.hpp"
#include "setting/setting.hpp"

namespace comm {

struct LoopTimings {
  std::chrono::milliseconds give_up{10'000};  // a handler's whole wait
  std::chrono::milliseconds pause{1'000};     // after an error, before the next attempt
  std::chrono::milliseconds idle{10};         // the longest wait of one read
  std::chrono::milliseconds write{1'000};     // the longest wait for the port to take a frame
  std::size_t max_waiting = 32;               // handlers waiting for their turn
};

class SerialLoop {
 public:
  explicit SerialLoop(setting::SerialOptions options, LoopTimings timings = {});
  // Stops the loop's task and waits for it.
  ~SerialLoop();
  SerialLoop(const SerialLoop&) = delete;
  SerialLoop& operator=(const SerialLoop&) = delete;

  // Starts the loop's task, OpenComm (once).
  void Start();
  // One exchange for the id: the reply frame as lower-case hexadecimal text, or none once the
  // handler's wait ran out (at once when too many are waiting).
  std::optional<std::string> Ask(std::int64_t id);

 private:
  class Loop;
  const setting::SerialOptions options_;
  const LoopTimings timings_;
  HandOver hand_over_;
  std::thread thread_;
};

}  // namespace comm
