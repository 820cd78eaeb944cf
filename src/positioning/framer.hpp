#pragma once
// Collects one reply frame from the bytes read off the port: 55 AA, the length byte L, then the
// rest of a frame of L + 4 bytes. Bytes before the header are skipped; a header that breaks off
// (55 followed by anything but AA) is dropped, a 55 that breaks it starting the header again.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace positioning {

class Framer {
 public:
  // The longest frame: length byte 255.
  static constexpr std::size_t kMaxFrame = 255 + 4;

  Framer() { frame_.reserve(kMaxFrame); }
  // Back to seeking a header; what was collected is dropped.
  void Reset();
  // Feeds bytes in order until a frame completes; gives how many were taken (the rest follow the
  // frame), all of them when none completed.
  std::size_t Feed(std::span<const std::uint8_t> bytes);
  bool complete() const { return state_ == State::kComplete; }
  // Inside a frame: a header was seen and the frame is not complete yet.
  bool collecting() const { return state_ != State::kSeek && state_ != State::kComplete; }
  // The complete frame, from its 55 to its last byte.
  const std::vector<std::uint8_t>& frame() const { return frame_; }

 private:
  enum class State { kSeek, kHeader, kLength, kBody, kComplete };
  void Take(std::uint8_t byte);

  State state_ = State::kSeek;
  std::size_t expected_ = 0;
  std::vector<std::uint8_t> frame_;
};

}  // namespace positioning
