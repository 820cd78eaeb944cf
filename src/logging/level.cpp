/*
 * Gives each level the fixed text that line prefixes show; a value outside the enum gives an empty
 * text.
 */
#include "logging/level.hpp"

namespace logging {

std::string_view LevelName(Level level) {
  switch (level) {
    case DEBUG:
      return "DEBUG";
    case INFO:
      return "INFO";
    case WARNING:
      return "WARN";
    case ERROR:
      return "ERROR";
    case FATAL:
      return "FATAL";
  }
  return "";
}

}  // namespace logging
