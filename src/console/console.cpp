#include "console/console.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "console/descriptor.hpp"
#include "console/layout.hpp"
#include "console/line_queue.hpp"

namespace console {

namespace {

constexpr std::size_t kKeptBatch = 16 * 1024;

std::string DroppedLines(std::uint64_t count) {
  return StdLogPrefix(std::chrono::system_clock::now()) + std::to_string(count) + " log lines dropped\n";
}

// Never destroyed, so that a line written while the process ends still has its writer.
LineQueue& Stdout() {
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never destroyed
  static auto* out =
      new LineQueue([](std::string_view lines) { return WriteToDescriptor(STDOUT_FILENO, lines); }, DroppedLines);
  return *out;
}

LineQueue& Stderr() {
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never destroyed, as Stdout's
  static auto* err =
      new LineQueue([](std::string_view lines) { return WriteToDescriptor(STDERR_FILENO, lines); }, DroppedLines);
  return *err;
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
  Stderr().Push(lines);
}

void HandOverConsole() {
  Stdout().Start();
  Stderr().Start();
}

bool FlushConsole(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  const bool out = Stdout().Flush(limit);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  return Stderr().Flush(std::max(left, std::chrono::milliseconds(0))) && out;
}

bool TakeBackConsole(std::chrono::milliseconds limit) {
  const std::array<LineQueue*, 2> both{&Stdout(), &Stderr()};
  return LineQueue::StopTogether(both, limit);
}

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

}  // namespace console
