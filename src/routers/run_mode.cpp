#include "routers/run_mode.hpp"

#include <string>

namespace routers {

e::Result<RunMode> ParseRunMode(std::string_view text) {
  if (text.empty() || text == "debug") return RunMode::Debug;
  if (text == "release") return RunMode::Release;
  if (text == "test") return RunMode::Test;
  return e::Error{"unknown RunMode \"" + std::string(text) + "\" (use debug, release or test)"};
}

}  // namespace routers
