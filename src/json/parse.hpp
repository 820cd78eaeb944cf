#pragma once
// Reading JSON text that comes from outside: nesting is bounded before the text is parsed, so
// that no later walk of the value can run out of stack.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace json {

inline constexpr std::size_t kMaxDepth = 512;

// Whether no array or object in the text lies deeper than max_depth (brackets inside strings do
// not count). Any text is scanned; only JSON text gives a meaningful answer.
bool WithinDepth(std::string_view text, std::size_t max_depth = kMaxDepth);

// The text parsed; a discarded value when it is not JSON or nests deeper than kMaxDepth.
nlohmann::json Parse(std::string_view text);

}  // namespace json
