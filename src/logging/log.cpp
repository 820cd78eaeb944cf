#include "logging/log.hpp"

#include <cstdio>

#include "console/console.hpp"
#include "console/layout.hpp"
#include "logging/sink.hpp"

namespace logging {

namespace detail {

Sink& TheSink() {
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never destroyed: lines may come as the process ends
  static Sink* sink = new Sink;
  return *sink;
}

void WriteLine(Level level, const std::source_location& loc, std::string_view args) {
  std::string line = Prefix(level, loc);
  line += StdLogPrefix(std::chrono::system_clock::now());
  line += '[';
  line += args;
  line += "]\n";
  Sink& sink = TheSink();
  std::lock_guard lock(sink.mu);
  if (sink.file.is_open()) sink.file.write(line);
}

}  // namespace detail

std::string Prefix(Level level, const std::source_location& loc) {
  std::string out = "[";
  out += LevelName(level);
  out += ']';
  std::string_view path = loc.file_name();
  if (path.empty() || loc.line() == 0) return out;
  auto slash = path.find_last_of('/');
  out += '[';
  out += slash == std::string_view::npos ? path : path.substr(slash + 1);
  out += ':';
  out += std::to_string(loc.line());
  out += ']';
  return out;
}

}  // namespace logging
