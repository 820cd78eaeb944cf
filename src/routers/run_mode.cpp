/*
 * Turns the configured text into a run mode by exact, case-sensitive match, so "Release" is an
 * error.
 */
#include "routers/run_mode.hpp"

#include <string>

namespace routers {

e::Result<RunMode> ParseRunMode(std::string_view text) {
  if (text.empty() || text == "debug") return RunMode::kDebug;
  if (text == "release") return RunMode::kRelease;
  if (text == "test") return RunMode::kTest;
  return e::Error{"unknown RunMode \"" + std::string(text) + "\" (use debug, release or test)"};
}

}  // namespace routers
