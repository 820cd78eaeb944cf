#pragma once
// The frames of the beacon reader: the request for a tag and the hexadecimal text of a reply.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace positioning {

// 55 AA 06 01 03 01, the id's low 24 bits least significant byte first, and the check byte
// (the three id bytes plus 10, modulo 256). Higher bits of the id are dropped.
std::array<std::uint8_t, 10> RequestFrame(std::int64_t id);

// Two lower-case hexadecimal digits per byte.
std::string HexText(std::span<const std::uint8_t> bytes);

}  // namespace positioning
