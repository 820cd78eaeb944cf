#pragma once
// The router's mode, from [server] RunMode.
#include <string_view>

#include "e/result.hpp"

namespace routers {

// Debug mode prints a line for every route registered; the other two are silent.
enum class RunMode { kDebug, kRelease, kTest };

// "debug" or empty, "release", "test"; any other value is an error naming it.
e::Result<RunMode> ParseRunMode(std::string_view text);

}  // namespace routers
