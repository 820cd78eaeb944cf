#pragma once
// The process's console: every line the service writes on standard output or standard error goes
// through here, whole, one write(2) for one or many lines, never mixed with another line. A
// thread's lines keep their order.
#include <chrono>
#include <string>
#include <string_view>

namespace logging {

// Writes one or more whole lines (a missing final line end is added).
void WriteStdout(std::string_view lines);
void WriteStderr(std::string_view lines);

// The local date and time prefix of the standard logger: "2006/01/02 15:04:05 ".
std::string StdLogPrefix(std::chrono::system_clock::time_point when);
// One line on standard error behind the local date and time.
void StdLog(std::string_view text);

// Standard output lines are written by a writer thread from now on, in batches (the service's,
// while it runs); until then, and again after TakeBackStdout, by the thread that writes them.
void HandOverStdout();
// Returns once the standard output lines written before are out; false when the limit passed.
bool FlushStdout(std::chrono::milliseconds limit);
// Writes what waits, then lines are written by their callers again; false when the limit passed.
bool TakeBackStdout(std::chrono::milliseconds limit);

// While one is alive, the lines that its thread writes through WriteStdout are kept and go out
// together, in their order, when the outermost one ends: a request's lines in one piece.
class StdoutBatch {
 public:
  StdoutBatch();
  ~StdoutBatch();
  StdoutBatch(const StdoutBatch&) = delete;
  StdoutBatch& operator=(const StdoutBatch&) = delete;
};

}  // namespace logging
