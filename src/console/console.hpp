#pragma once
// The process's console: every line the service writes on standard output or standard error goes
// through here, whole, one write(2) for one or many lines, never mixed with another line. A
// thread's lines keep their order. While handed over to the writer threads, no caller waits on a
// descriptor that takes nothing: lines that find no room are dropped, and their count is written
// once the descriptor takes lines again.
#include <chrono>
#include <string>
#include <string_view>

namespace console {

// Writes one or more whole lines (a missing final line end is added).
void WriteStdout(std::string_view lines);
void WriteStderr(std::string_view lines);

// The local date and time prefix of the standard logger: "2006/01/02 15:04:05 ".
std::string StdLogPrefix(std::chrono::system_clock::time_point when);
// One line on standard error behind the local date and time.
void StdLog(std::string_view text);

// Standard output's and standard error's lines are written by a writer thread each from now on,
// in batches (the service's, while it runs); until then (start-up and command-line errors), and
// again after TakeBackConsole, by the thread that writes them.
void HandOverConsole();
// Returns once the lines of both written before are out; false when the limit passed.
bool FlushConsole(std::chrono::milliseconds limit);
// Writes what waits on both, side by side within the limit, then lines are written by their
// callers again; false when the limit passed.
bool TakeBackConsole(std::chrono::milliseconds limit);

// While one is alive, the lines that its thread writes through WriteStdout are kept and go out
// together, in their order, when the outermost one ends: a request's lines in one piece.
class StdoutBatch {
 public:
  StdoutBatch();
  ~StdoutBatch();
  StdoutBatch(const StdoutBatch&) = delete;
  StdoutBatch& operator=(const StdoutBatch&) = delete;
};

}  // namespace console
