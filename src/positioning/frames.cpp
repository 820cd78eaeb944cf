/*
 * Builds the request frame for an id and turns bytes into hexadecimal text.
 */
#include "positioning/frames.hpp"

namespace positioning {

std::array<std::uint8_t, 10> RequestFrame(std::int64_t id) {
  const auto bits = static_cast<std::uint64_t>(id);
  std::array<std::uint8_t, 10> frame{0x55, 0xAA, 0x06, 0x01, 0x03, 0x01};
  for (int i = 0; i < 3; ++i) frame[6 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  // For the id 0x010203 the id bytes are 03, 02, 01 and the check byte is 6 + 10 = 16, or 0x10.
  frame[9] = static_cast<std::uint8_t>(frame[6] + frame[7] + frame[8] + 10);
  return frame;
}

std::string HexText(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
  }
  return text;
}

}  // namespace positioning
