/*
 * Scans a name byte by byte and refuses it at the first separator or control byte; an empty name
 * passes.
 */
#include "indicator/safe_name.hpp"

namespace indicator {

bool IsPlainName(const std::string& name) {
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

}  // namespace indicator
