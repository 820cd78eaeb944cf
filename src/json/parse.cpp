#include "json/parse.hpp"

#include <algorithm>

namespace json {
namespace {

// Measured per value of nlohmann::json on glibc x86-64 (bench/json_cost.cpp): an element slot
// of 16 bytes, up to three slots while an array grows, the object's 64-byte chunk or an object
// member's 96-byte tree node, a string's 48-byte chunk and its buffer's rounding. The worst kind
// (a short string in an array) comes to 120 bytes; 128 leaves room.
constexpr std::uint64_t kValueBytes = 128;
// The parser's own stack of open containers (kMaxDepth pointers, doubled while it grows) and the
// rest of what a parse holds whatever the text.
constexpr std::uint64_t kParseBytes = 16 * 1024;

constexpr std::uint64_t kNumberText = 24;  // the longest number the writer gives
constexpr std::uint64_t kEscapedByte = 6;  // a byte written as \u00XX
constexpr std::uint64_t kValueText = 3;    // quotes or brackets and a separator

bool IsStructural(char c) {
  switch (c) {
    case '[':
    case ']':
    case '{':
    case '}':
    case ',':
    case ':':
    case '"':
    case ' ':
    case '\t':
    case '\n':
    case '\r':
      return true;
    default:
      return false;
  }
}

}  // namespace

TextShape Scan(std::string_view text, std::size_t max_depth) {
  TextShape shape;
  std::size_t depth = 0;
  bool in_scalar = false;  // inside a run of bytes that are neither structural nor in a string
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      std::size_t start = ++i;
      while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      std::uint64_t bytes = std::min(i, text.size()) - start;
      ++shape.values;
      shape.string_bytes += bytes;
      shape.longest_string = std::max(shape.longest_string, bytes);
      in_scalar = false;
      continue;
    }
    if (!IsStructural(c)) {
      if (!in_scalar) ++shape.values, ++shape.scalars;
      in_scalar = true;
      continue;
    }
    in_scalar = false;
    if (c == '[' || c == '{') {
      ++shape.values;
      if (++depth > max_depth) {
        shape.within_depth = false;
        return shape;
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return shape;
}

bool WithinDepth(std::string_view text, std::size_t max_depth) { return Scan(text, max_depth).within_depth; }

std::uint64_t DocumentBytes(const TextShape& shape) {
  // Strings are copied out of the reading buffer, which grows to twice the longest one. (The
  // counts are bounded by the text's size: no product here comes near overflow.)
  return shape.values * kValueBytes + shape.string_bytes + 2 * shape.longest_string + kParseBytes;
}

std::uint64_t TextFormBytes(const TextShape& shape) {
  return shape.values * kValueText + shape.scalars * kNumberText + shape.string_bytes * kEscapedByte;
}

nlohmann::json Parse(std::string_view text) { return ParseScanned(text, Scan(text)); }

nlohmann::json ParseScanned(std::string_view text, const TextShape& shape) {
  if (!shape.within_depth) return nlohmann::json(nlohmann::json::value_t::discarded);
  return nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

}  // namespace json
