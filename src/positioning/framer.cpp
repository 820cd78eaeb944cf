#include "positioning/framer.hpp"

namespace positioning {

void Framer::Reset() {
  state_ = State::Seek;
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
    case State::Seek:
    case State::Header:
      if (state_ == State::Header && byte == 0xAA) {
        frame_.push_back(byte);
        state_ = State::Length;
      } else if (byte == 0x55) {
        frame_.assign(1, byte);
        state_ = State::Header;
      } else {
        frame_.clear();
        state_ = State::Seek;
      }
      return;
    case State::Length:
      frame_.push_back(byte);
      expected_ = std::size_t{byte} + 4;
      state_ = State::Body;
      return;
    case State::Body:
      frame_.push_back(byte);
      if (frame_.size() == expected_) state_ = State::Complete;
      return;
    case State::Complete:
      return;
  }
}

}  // namespace positioning
