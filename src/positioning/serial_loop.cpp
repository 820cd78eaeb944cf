#include "positioning/serial_loop.hpp"

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "console/console.hpp"
#include "positioning/framer.hpp"
#include "positioning/frames.hpp"
#include "positioning/serial_port.hpp"

namespace positioning {

// The loop's task: the open port, the exchange in progress and the framer.
class SerialLoop::Loop {
 public:
  Loop(const setting::SerialOptions& options, const LoopTimings& timings, HandOver& hand_over)
      : options_(options), timings_(timings), hand_over_(hand_over) {}

  // Runs until the loop is stopped.
  void OpenComm() {
    while (OpenPort()) {
      if (!exchange_) exchange_ = hand_over_.Take();
      if (!exchange_) return;
      if (Serve(*exchange_)) exchange_.reset();
    }
  }

 private:
  // False once stopped.
  bool OpenPort() {
    while (!port_) {
      auto opened = SerialPort::Open(options_);
      if (opened) {
        port_.emplace(std::move(*opened));
        console::StdLog("[info] Serial " + options_.PortName + " is Started");
        break;
      }
      console::WriteStdout("Error opening serial port:  " + opened.error().message);
      if (!hand_over_.Pause(timings_.pause)) return false;
    }
    return !hand_over_.stopped();
  }

  // True when the exchange is over; false when the port failed and it is to be written again.
  bool Serve(Exchange& exchange) {
    if (hand_over_.Dropped(exchange)) return NoReply(exchange);
    if (!WriteRequest(exchange.id)) return false;
    framer_.Reset();
    pending_.clear();
    auto last_byte = std::chrono::steady_clock::now();
    std::array<std::uint8_t, 32> buffer{};
    while (!hand_over_.Dropped(exchange) && !hand_over_.stopped()) {
      auto n = port_->Read(buffer, timings_.idle);
      if (!n) return Failed("Error reading from serial port:  " + n.error().message);
      const auto now = std::chrono::steady_clock::now();
      if (*n > 0) {
        pending_.insert(pending_.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*n));
        last_byte = now;
      }
      if (auto text = NextFrame(exchange.id, now - last_byte >= timings_.frame_gap)) {
        console::WriteStdout(*text);
        hand_over_.Answer(exchange, std::move(*text));
        return true;
      }
    }
    return hand_over_.stopped() || NoReply(exchange);
  }

  bool NoReply(const Exchange& exchange) {
    console::WriteStdout("No reply from serial port for " + std::to_string(exchange.id));
    return true;
  }

  // Frames the bytes read so far: the text of the first frame for the id; none while none came. A
  // frame for another tag is skipped, and so are the bytes of a frame that broke off (`broke_off`:
  // no byte came for the frame gap); in both cases the bytes after its first are framed again, as
  // a header inside them may start the frame sought.
  std::optional<std::string> NextFrame(std::int64_t id, bool broke_off) {
    bool logged_break = false;
    for (;;) {
      const auto taken = framer_.Feed(pending_);
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken));
      if (framer_.complete()) {
        if (ForRequest(framer_.frame(), id)) return HexText(framer_.frame());
        console::WriteStdout("Skipped serial frame " + Shown(framer_.frame()));
      } else if (!broke_off || !framer_.collecting()) {
        return std::nullopt;
      } else if (!logged_break) {
        console::WriteStdout("Dropped broken serial frame " + Shown(framer_.frame()));
        logged_break = true;
      }
      const auto& frame = framer_.frame();
      pending_.insert(pending_.begin(), frame.begin() + 1, frame.end());
      framer_.Reset();
    }
  }

  // A skipped frame in the log: its first 32 bytes, and its length when longer.
  static std::string Shown(const std::vector<std::uint8_t>& frame) {
    constexpr std::size_t kShown = 32;
    if (frame.size() <= kShown) return HexText(frame);
    return HexText(std::span(frame.data(), kShown)) + "... (" + std::to_string(frame.size()) + " bytes)";
  }

  // A reply names its tag in bytes 5 to 7, as the request frame the id's low 24 bits; a frame too
  // short to name one is the reader's answer all the same.
  static bool ForRequest(const std::vector<std::uint8_t>& frame, std::int64_t id) {
    if (frame.size() < 9) return true;  // length byte below 5: names no tag, the handler refuses it
    const auto tag = static_cast<std::uint32_t>(frame[5] | (frame[6] << 8) | (frame[7] << 16));
    return tag == (static_cast<std::uint64_t>(id) & 0xFFFFFFu);
  }

  bool WriteRequest(std::int64_t id) {
    const auto frame = RequestFrame(id);
    auto err = port_->DropInput();
    if (!err) err = port_->Write(frame, timings_.write);
    console::WriteStdout(HexText(frame));
    if (err) return Failed("Error writing to serial port:  " + err->message);
    return true;
  }

  // Writes the line, pauses and closes the port.
  bool Failed(const std::string& line) {
    console::WriteStdout(line);
    hand_over_.Pause(timings_.pause);
    port_.reset();
    return false;
  }

  const setting::SerialOptions& options_;
  const LoopTimings& timings_;
  HandOver& hand_over_;
  std::optional<SerialPort> port_;
  std::shared_ptr<Exchange> exchange_;
  Framer framer_;
  std::vector<std::uint8_t> pending_;  // read and not yet framed
};

SerialLoop::SerialLoop(setting::SerialOptions options, LoopTimings timings)
    : options_(std::move(options)), timings_(timings), hand_over_(timings.max_waiting) {}

SerialLoop::~SerialLoop() { Stop(); }

void SerialLoop::Stop() {
  hand_over_.Stop();
  if (thread_.joinable()) thread_.join();
}

void SerialLoop::Start() {
  if (!thread_.joinable())
    thread_ = std::thread([loop = Loop(options_, timings_, hand_over_)]() mutable { loop.OpenComm(); });
}

std::optional<std::string> SerialLoop::Ask(std::int64_t id) { return hand_over_.Offer(id, timings_.give_up); }

}  // namespace positioning
