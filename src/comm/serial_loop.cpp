/*
 * Runs the serial exchanges on one thread, while callers of Ask wait in the HandOver that both
 * sides share. The thread opens the port, takes an exchange, writes its request and feeds what it
 * reads to the framer until a frame is complete, then answers through the HandOver. A port failure
 * closes the port but keeps the exchange, so the next round opens the port and writes the request
 * again.
 */
#include "comm/serial_loop.hpp"

#include <array>
#include <optional>
#include <span>

#include "comm/framer.hpp"
#include "comm/frames.hpp"
#include "comm/serial_port.hpp"
#include "logging/console.hpp"

namespace comm {

// The loop's task: the open port, the exchange in progress and the framer.
class SerialLoop::Loop {
 public:
  Loop(const setting::SerialOptions& options, const LoopTimings& timings, HandOver& hand_over)
      : options_(options), timings_(timings), hand_over_(hand_over) {}

  // Runs until the loop is stopped.
  void OpenComm() {
    while (OpenPort()) {
      // An exchange kept from a failed round goes before any new one.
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
        logging::StdLog("[info] Serial " + options_.PortName + " is Started");
        break;
      }
      logging::WriteStdout("Error opening serial port:  " + opened.error().message);
      if (!hand_over_.Pause(timings_.pause)) return false;
    }
    return !hand_over_.stopped();
  }

  // True when the exchange is over; false when the port failed and it is to be written again.
  bool Serve(Exchange& exchange) {
    // The exchange may have been dropped while the port was being opened again; then nothing is
    // written for it.
    if (hand_over_.Dropped(exchange)) return true;
    if (!WriteRequest(exchange.id)) return false;
    // Bytes of an earlier, unfinished reply would otherwise count as the start of this one.
    framer_.Reset();
    std::array<std::uint8_t, 32> buffer{};
    while (!hand_over_.Dropped(exchange) && !hand_over_.stopped()) {
      auto n = port_->Read(buffer, timings_.idle);
      if (!n) return Failed("Error reading from serial port:  " + n.error().message);
      framer_.Feed(std::span(buffer.data(), *n));
      if (framer_.complete()) {
        auto text = HexText(framer_.frame());
        logging::WriteStdout(text);
        hand_over_.Answer(exchange, std::move(text));
        return true;
      }
    }
    return true;
  }

  bool WriteRequest(std::int64_t id) {
    const auto frame = RequestFrame(id);
    // Old input has to go before the request is written; dropping it afterwards could discard the
    // reply itself.
    auto err = port_->DropInput();
    if (!err) err = port_->Write(frame, timings_.write);
    logging::WriteStdout(HexText(frame));
    if (err) return Failed("Error writing to serial port:  " + err->message);
    return true;
  }

  // Writes the line, pauses and closes the port.
  bool Failed(const std::string& line) {
    logging::WriteStdout(line);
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
};

SerialLoop::SerialLoop(setting::SerialOptions options, LoopTimings timings)
    : options_(std::move(options)), timings_(timings), hand_over_(timings.max_waiting) {}

SerialLoop::~SerialLoop() {
  // Stopping comes before the join, as the thread may be waiting in the HandOver. The join in turn
  // must end before the members go, because the Loop holds references to them.
  hand_over_.Stop();
  if (thread_.joinable()) thread_.join();
}

void SerialLoop::Start() {
  if (!thread_.joinable())
    thread_ = std::thread([loop = Loop(options_, timings_, hand_over_)]() mutable { loop.OpenComm(); });
}

std::optional<std::string> SerialLoop::Ask(std::int64_t id) { return hand_over_.Offer(id, timings_.give_up); }

}  // namespace comm
