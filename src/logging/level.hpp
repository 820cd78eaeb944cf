#pragma once
// Log levels. Only INFO and ERROR lines are written.
#include <string_view>

namespace logging {

enum Level { DEBUG = 0, INFO = 1, WARNING = 2, ERROR = 3, FATAL = 4 };

// "DEBUG", "INFO", "WARN", "ERROR", "FATAL".
std::string_view LevelName(Level level);

}  // namespace logging
