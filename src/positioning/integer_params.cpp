/*
 * Parses named path parameters into integers, giving up on the first that fails.
 */
#include <charconv>

#include "positioning/positioning.hpp"

namespace positioning {

std::optional<std::vector<std::int64_t>> IntegerParams(const http::Context& c,
                                                       std::initializer_list<const char*> names) {
  std::vector<std::int64_t> values;
  for (const char* name : names) {
    const std::string text = c.param(name);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters, as in "12a"; a value outside 64 bits fails
    // through the error code.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    values.push_back(value);
  }
  return values;
}

}  // namespace positioning
