#pragma once
// Cutting one fuzz input into the parts a target feeds to the code under test.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fuzz {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// The first byte, 0 for empty input, taken off the front.
inline unsigned char TakeByte(std::string_view& in) {
  if (in.empty()) return 0;
  unsigned char c = static_cast<unsigned char>(in.front());
  in.remove_prefix(1);
  return c;
}

// The text before the first '\n' (all of it when there is none), taken off the front with the '\n'.
inline std::string_view TakeLine(std::string_view& in) {
  std::size_t eol = in.find('\n');
  std::string_view line = in.substr(0, eol);
  in.remove_prefix(eol == std::string_view::npos ? in.size() : eol + 1);
  return line;
}

// The bytes cut into pieces of 1 to max_piece bytes, as reads from a socket may give them; the
// sizes follow from the seed so that a crash replays.
inline std::vector<std::string_view> Pieces(std::string_view bytes, unsigned seed, std::size_t max_piece) {
  std::vector<std::string_view> pieces;
  std::uint32_t state = seed * 2654435761u + 1;
  while (!bytes.empty()) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    std::size_t n = 1 + state % max_piece;
    pieces.push_back(bytes.substr(0, n));
    bytes.remove_prefix(pieces.back().size());
  }
  return pieces;
}

}  // namespace fuzz
