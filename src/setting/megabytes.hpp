#pragma once
// The sizes that the settings give in megabytes, in bytes.
#include <cstdint>

namespace setting {

inline constexpr std::uint64_t kMiB = 1048576;

// A limit set in megabytes, in bytes: `fallback` megabytes when it is not positive, the largest
// size when it is too large for the type.
std::uint64_t LimitBytes(std::int64_t megabytes, std::int64_t fallback);

}  // namespace setting
