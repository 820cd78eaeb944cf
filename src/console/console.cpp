#include "console/console.hpp"

#include <unistd.h>

#include <memory>
#include <string>

#include "console/layout.hpp"
#include "console/line_queue.hpp"
#include "console/line_writer.hpp"

namespace logging {

namespace {

constexpr std::size_t kKeptBatch = 16 * 1024;

std::string DroppedLines(std::uint64_t count) {
  return StdLogPrefix(std::chrono::system_clock::now()) + std::to_string(count) + " log lines dropped\n";
}

// Never destroyed, so that a line written while the process ends still has its writer.
LineQueue& Stdout() {
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never destroyed
  static auto* writer = new LineWriter(STDOUT_FILENO);
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never destroyed
  static auto* out = new LineQueue([](std::string_view lines) { writer->Write(lines); }, DroppedLines);
  return *out;
}

// One thread's lines while a batch is alive.
struct Batched {
  std::string lines;

  void Write() {
    if (lines.empty()) return;
    try {
      Stdout().Push(lines);
    } catch (...) {  // out of memory while writing: nothing else to be done
    }
    lines.clear();
    if (lines.capacity() > kKeptBatch) lines.shrink_to_fit();
  }
};

thread_local int batch_depth = 0;
thread_local Batched batched;

std::string WithLineEnd(std::string_view lines) {
  std::string out(lines);
  out.push_back('\n');
  return out;
}

}  // namespace

void WriteStdout(std::string_view lines) {
  if (!lines.ends_with('\n')) return WriteStdout(WithLineEnd(lines));
  if (batch_depth == 0) {
    Stdout().Push(lines);
    return;
  }
  batched.lines.append(lines);  // after the lines still waiting, in their order
}

void WriteStderr(std::string_view lines) {
  if (!lines.ends_with('\n')) return WriteStderr(WithLineEnd(lines));
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never destroyed, as Stdout's
  static auto* err = new LineWriter(STDERR_FILENO);
  err->Write(lines);
}

void HandOverStdout() { Stdout().Start(); }

bool FlushStdout(std::chrono::milliseconds limit) { return Stdout().Flush(limit); }

bool TakeBackStdout(std::chrono::milliseconds limit) { return Stdout().Stop(limit); }

std::string StdLogPrefix(std::chrono::system_clock::time_point when) {
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never destroyed, as Stdout's
  static auto* cache = new LocalTimeCache("2006/01/02 15:04:05 ");
  std::string out;
  cache->AppendTo(out, when);
  return out;
}

void StdLog(std::string_view text) {
  std::string line = StdLogPrefix(std::chrono::system_clock::now());
  line.append(text);
  WriteStderr(line);
}

StdoutBatch::StdoutBatch() { ++batch_depth; }

StdoutBatch::~StdoutBatch() {
  if (--batch_depth == 0) batched.Write();
}

}  // namespace logging
