/*
 * Builds each log line in its caller's thread and pushes it to a process-wide queue, whose output
 * function writes to the shared sink under the sink's mutex. HandOverLines starts the queue,
 * FlushLines waits for it and TakeBackLines stops it, also at normal exit. The console's lines go
 * through the same three steps right after the file's.
 */
#include "logging/log.hpp"

#include <cstdlib>

#include "console/console.hpp"
#include "console/layout.hpp"
#include "console/line_queue.hpp"
#include "logging/sink.hpp"

namespace logging {

namespace {

std::string DroppedLines(std::uint64_t count) {
  return Prefix(ERROR, std::source_location()) + console::StdLogPrefix(std::chrono::system_clock::now()) + '[' +
         std::to_string(count) + " log lines dropped]\n";
}

// Without a file the lines are dropped as written; a failed write counts as lost.
std::size_t WriteToFile(std::string_view lines) {
  detail::Sink& sink = detail::TheSink();
  std::lock_guard lock(sink.mu);
  return sink.file.is_open() ? sink.file.write_counted(lines) : lines.size();
}

void FinishAtExit() { TakeBackLines(std::chrono::seconds(2)); }

}  // namespace

namespace detail {

Sink& TheSink() {
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never destroyed: lines may come as the process ends
  static Sink* sink = new Sink;
  return *sink;
}

console::LineQueue& FileLines() {
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never destroyed, as the sink
  static auto* lines = new console::LineQueue(WriteToFile, DroppedLines);
  return *lines;
}

void WriteLine(Level level, const std::source_location& loc, std::string_view args) {
  std::string line = Prefix(level, loc);
  line += console::StdLogPrefix(std::chrono::system_clock::now());
  line += '[';
  line += args;
  line += "]\n";
  FileLines().Push(line);
}

}  // namespace detail

void HandOverLines() {
  // A static initializer runs once, so repeated calls register the exit handler a single time.
  static const bool at_exit = std::atexit(FinishAtExit) == 0;
  (void)at_exit;
  detail::FileLines().Start();
  console::HandOverConsole();
}

bool FlushLines(std::chrono::milliseconds limit) {
  // File and console each get the full limit in turn, so the call can take twice as long; keeping
  // the result first means that a failed file flush doesn't skip the console.
  bool file = detail::FileLines().Flush(limit);
  return console::FlushConsole(limit) && file;
}

bool TakeBackLines(std::chrono::milliseconds limit) {
  bool file = detail::FileLines().Stop(limit);
  return console::TakeBackConsole(limit) && file;
}

std::string Prefix(Level level, const std::source_location& loc) {
  std::string out = "[";
  out += LevelName(level);
  out += ']';
  std::string_view path = loc.file_name();
  if (path.empty() || loc.line() == 0) return out;
  auto slash = path.find_last_of('/');
  out += '[';
  // "src/a/b.cpp" gives "b.cpp"; a path without a slash stays whole.
  out += slash == std::string_view::npos ? path : path.substr(slash + 1);
  out += ':';
  out += std::to_string(loc.line());
  out += ']';
  return out;
}

}  // namespace logging
