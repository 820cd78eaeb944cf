/*
 * Decodes a reply frame's hexadecimal text into a tag id and beacon readings. Bytes turns the text
 * into raw bytes, and ReadReplyFrame checks header and length before it indexes into them.
 */
#include "positioning/reply_frame.hpp"

#include <string>

#include "positioning/framer.hpp"

namespace positioning {
namespace {

int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

e::Result<std::vector<std::uint8_t>> Bytes(std::string_view hex) {
  // The size limit is tested before anything is allocated: 518 digits for the longest frame of 259
  // bytes.
  if (hex.size() % 2 != 0 || hex.size() > 2 * Framer::kMaxFrame) return e::Error{"回复帧无效"};
  std::vector<std::uint8_t> bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = Digit(hex[i]);
    const int low = Digit(hex[i + 1]);
    if (high < 0 || low < 0) return e::Error{"回复帧无效"};
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

}  // namespace

e::Result<ReplyFrame> ReadReplyFrame(std::string_view hex) {
  auto bytes = Bytes(hex);
  if (!bytes) return bytes.error();
  const auto& b = *bytes;
  if (b.size() < 4 || b[0] != 0x55 || b[1] != 0xAA || b.size() != std::size_t{b[2]} + 4u) return e::Error{"回复帧无效"};
  const unsigned length = b[2];
  // A length of 5 means 9 bytes in all, enough for the tag's bytes 5 to 7 to exist.
  if (length < 5) return e::Error{"回复帧太短: 长度字节 " + std::to_string(length)};
  ReplyFrame frame;
  frame.tag = b[5] | (b[6] << 8) | (b[7] << 16);
  // A length of 9 gives 2 pairs in bytes 8 to 11 of 13; the last byte is not read. An odd byte
  // left over by the division is ignored.
  const unsigned pairs = (length - 5) / 2;
  for (unsigned i = 0; i < pairs; ++i) frame.readings.push_back({b[8 + 2 * i], b[9 + 2 * i]});
  return frame;
}

}  // namespace positioning
