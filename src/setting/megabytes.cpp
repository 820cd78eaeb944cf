/*
 * Converts a limit from megabytes to bytes without overflow.
 */
#include "setting/megabytes.hpp"

#include <limits>

namespace setting {

std::uint64_t LimitBytes(std::int64_t megabytes, std::int64_t fallback) {
  auto value = static_cast<std::uint64_t>(megabytes > 0 ? megabytes : fallback);
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // Comparing with the quotient keeps the test itself from overflowing.
  return value > kMax / kMiB ? kMax : value * kMiB;
}

}  // namespace setting
