#pragma once
// A reply frame as the positioning reads it: the tag id (bytes 5 to 7, least significant first)
// and the (beacon id, RSSI) pairs from byte 8 on, (L - 5) / 2 of them for the length byte L.
#include <cstdint>
#include <string_view>
#include <vector>

#include "e/result.hpp"

namespace positioning {

struct BeaconReading {
  std::int64_t beacon = 0;
  std::int64_t rssi = 0;  // the byte as it came, 0 to 255
};

struct ReplyFrame {
  std::int64_t tag = 0;
  std::vector<BeaconReading> readings;
};

// Reads the frame's hexadecimal text; an error for text that is not a whole frame (55 AA, length
// byte L, L + 4 bytes in all) or one whose length byte is below 5.
e::Result<ReplyFrame> ReadReplyFrame(std::string_view hex);

}  // namespace positioning
