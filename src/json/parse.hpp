#pragma once
// Reading JSON text that comes from outside: one scan before the text is parsed bounds nesting,
// so that no later walk of the value can run out of stack, and counts what the parsed document
// will hold, so that its memory can be reserved before it is built.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

namespace json {

inline constexpr std::size_t kMaxDepth = 512;

// What a scan of JSON text found. The counts never fall short of the document the text parses
// to: every value (object keys included) is counted, every string byte of the text (escapes
// taken as written) is counted. For text that is not JSON they bound what a failed parse builds.
struct TextShape {
  bool within_depth = true;   // no array or object deeper than the scan's limit
  std::uint64_t values = 0;   // objects, arrays, strings (keys too), numbers and literals
  std::uint64_t scalars = 0;  // of which numbers and literals
  std::uint64_t string_bytes = 0;
  std::uint64_t longest_string = 0;
};

// One pass over the text (brackets inside strings do not count); it stops at the first bracket
// past max_depth. Any text is scanned; only JSON text gives a meaningful answer.
TextShape Scan(std::string_view text, std::size_t max_depth = kMaxDepth);

// Whether no array or object in the text lies deeper than max_depth.
bool WithinDepth(std::string_view text, std::size_t max_depth = kMaxDepth);

// Bytes the parsed document of a scanned text may take at most, and the parse's passing needs
// (the reading buffer of the longest string, vector growth), never less than they are.
std::uint64_t DocumentBytes(const TextShape& shape);

// Bytes of one compact text form of the document (TextOf, json::Write with any options), never
// less than it is: numbers written as at most 24 characters, string bytes as at most 6 each.
std::uint64_t TextFormBytes(const TextShape& shape);

// The text parsed; a discarded value when it is not JSON or nests deeper than kMaxDepth.
nlohmann::json Parse(std::string_view text);

// The same, for a text whose shape was scanned already.
nlohmann::json ParseScanned(std::string_view text, const TextShape& shape);

}  // namespace json
