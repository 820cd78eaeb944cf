/*
 * Cuts a byte stream into frames with a small state machine. Feed hands bytes to Take one at a
 * time and stops at completion; the next Feed then starts afresh, so frame() must be read before
 * it.
 */
#include "positioning/framer.hpp"

namespace positioning {

void Framer::Reset() {
  state_ = State::kSeek;
  expected_ = 0;
  frame_.clear();
}

std::size_t Framer::Feed(std::span<const std::uint8_t> bytes) {
  if (complete()) Reset();
  std::size_t taken = 0;
  while (taken < bytes.size() && !complete()) Take(bytes[taken++]);
  return taken;
}

void Framer::Take(std::uint8_t byte) {
  switch (state_) {
    case State::kSeek:
    case State::kHeader:
      if (state_ == State::kHeader && byte == 0xAA) {
        frame_.push_back(byte);
        state_ = State::kLength;
      } else if (byte == 0x55) {
        // Restarting with this byte lets 55 55 AA still be recognised as a header.
        frame_.assign(1, byte);
        state_ = State::kHeader;
      } else {
        frame_.clear();
        state_ = State::kSeek;
      }
      return;
    case State::kLength:
      frame_.push_back(byte);
      // A length byte of 6 makes a frame of 10 bytes; even 0 leaves one byte to come, so the body
      // state can always reach its end.
      expected_ = std::size_t{byte} + 4;
      state_ = State::kBody;
      return;
    case State::kBody:
      frame_.push_back(byte);
      if (frame_.size() == expected_) state_ = State::kComplete;
      return;
    case State::kComplete:
      return;
  }
}

}  // namespace positioning
