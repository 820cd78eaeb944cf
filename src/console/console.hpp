#pragma once
// The process's console: every line the service writes on standard output or standard error goes
// through here, whole, one write(2) for one or many lines, never mixed with another line.
#include <chrono>
#include <functional>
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

// Schedules a function to run once the work waiting on the caller's event loop is through; false
// when the caller is on no such loop (the function then never runs).
using Deferral = std::function<bool(std::function<void()>)>;

// While one is alive, the lines that its thread writes through WriteStdout are kept and go out
// together, in their order, when the outermost one ends; with a deferral (on a server's I/O
// thread), once the work ready on that loop is done too: many requests' log lines in one write.
class StdoutBatch {
 public:
  explicit StdoutBatch(Deferral defer = nullptr);
  ~StdoutBatch();
  StdoutBatch(const StdoutBatch&) = delete;
  StdoutBatch& operator=(const StdoutBatch&) = delete;

 private:
  Deferral defer_;
};

}  // namespace logging
