#pragma once
// The current log file and the lock that guards it, and the queue of lines for it (inside the
// logging package only).
#include <mutex>

#include "console/line_queue.hpp"
#include "file/handle.hpp"

namespace logging::detail {

struct Sink {
  std::mutex mu;
  file::File file;  // the target of all log lines
};

// Never destroyed, so that lines written while the process ends find it intact.
Sink& TheSink();
// Lines on their way to the current file; never destroyed either.
console::LineQueue& FileLines();

}  // namespace logging::detail
