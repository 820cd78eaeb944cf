#pragma once
// The serial loop: the only user of the beacon reader's port. It opens the port from the [comm]
// options (again every second while that fails), then serves one exchange at a time: writes the
// request frame for the id a handler offered, collects the reply frame and hands its hexadecimal
// text back. A write or read error closes the port; once it is open again the exchange in
// progress is written again.
//
// The reply is the first frame that names the request's tag (bytes 5 to 7, the id's low 24 bits),
// or one too short to name a tag (length byte below 5), which the handlers refuse.
// Frames for other tags (a late reply to an earlier request, the request echoed back) are skipped
// as noise, each logged as "Skipped serial frame <hex>" (the first 32 bytes); so is
// a frame that breaks off, no byte coming for `frame_gap` ("Dropped broken serial frame <hex>").
// The bytes after a skipped frame's first are searched again, so that a header in the noise
// cannot swallow the frame that follows. An exchange whose handler gave up is logged as "No reply
// from serial port for <id>".
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/serial_exchange.hpp"
#include "positioning/hand_over.hpp"
#include "setting/setting.hpp"

namespace positioning {

struct LoopTimings {
  std::chrono::milliseconds give_up{10'000};  // a handler's whole wait
  std::chrono::milliseconds pause{1'000};     // after an error, before the next attempt
  std::chrono::milliseconds idle{10};         // the longest wait of one read
  std::chrono::milliseconds write{1'000};     // the longest wait for the port to take a frame
  std::chrono::milliseconds frame_gap{500};   // the longest silence inside a frame: past it the frame broke off
  std::size_t max_waiting = 32;               // handlers waiting for their turn
};

class SerialLoop : public app::SerialExchange {
 public:
  explicit SerialLoop(setting::SerialOptions options, LoopTimings timings = {});
  // Stop.
  ~SerialLoop() override;
  SerialLoop(const SerialLoop&) = delete;
  SerialLoop& operator=(const SerialLoop&) = delete;

  // Starts the loop's task, OpenComm (once).
  void Start();
  // Stops the loop's task and waits for it (not from two threads at once); later calls do
  // nothing. An Ask after it waits out its time and gets none.
  void Stop();
  // One exchange for the id: the reply frame as lower-case hexadecimal text, or none once the
  // handler's wait ran out (at once when too many are waiting).
  std::optional<std::string> Ask(std::int64_t id) override;

 private:
  class Loop;
  const setting::SerialOptions options_;
  const LoopTimings timings_;
  HandOver hand_over_;
  std::thread thread_;
};

}  // namespace positioning
