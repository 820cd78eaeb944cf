#include "console/console.hpp"

#include <unistd.h>

#include <memory>
#include <string>

#include "clock/local_time.hpp"
#include "console/layout.hpp"
#include "console/line_writer.hpp"

namespace logging {

namespace {

constexpr std::size_t kKeptBatch = 16 * 1024;

// Never destroyed, so that a line written while the process ends still has its writer.
LineWriter& Stdout() {
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never destroyed
  static auto* out = new LineWriter(STDOUT_FILENO);
  return *out;
}

// One thread's batched lines. Shared with the write scheduled on its loop, which may outlive the
// thread; whatever is left goes out when the last holder lets go.
struct Batched {
  std::string lines;
  bool write_due = false;

  ~Batched() { Write(); }
  void Write() {
    write_due = false;
    if (lines.empty()) return;
    try {
      Stdout().Write(lines);
    } catch (...) {  // out of memory while writing: nothing else to be done
    }
    lines.clear();
    if (lines.capacity() > kKeptBatch) lines.shrink_to_fit();
  }
};

thread_local int batch_depth = 0;
thread_local std::shared_ptr<Batched> batched = std::make_shared<Batched>();

std::string WithLineEnd(std::string_view lines) {
  std::string out(lines);
  out.push_back('\n');
  return out;
}

}  // namespace

void WriteStdout(std::string_view lines) {
  if (!lines.ends_with('\n')) return WriteStdout(WithLineEnd(lines));
  auto& mine = *batched;
  if (batch_depth == 0 && mine.lines.empty()) return Stdout().Write(lines);
  mine.lines.append(lines);  // after the lines still waiting, in their order
  if (batch_depth == 0) mine.Write();
}

void WriteStderr(std::string_view lines) {
  if (!lines.ends_with('\n')) return WriteStderr(WithLineEnd(lines));
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never destroyed, as Stdout's
  static auto* err = new LineWriter(STDERR_FILENO);
  err->Write(lines);
}

std::string StdLogPrefix(std::chrono::system_clock::time_point when) {
  return FormatTimeLayout("2006/01/02 15:04:05 ", util::LocalTm(when));
}

void StdLog(std::string_view text) {
  std::string line = StdLogPrefix(std::chrono::system_clock::now());
  line.append(text);
  WriteStderr(line);
}

StdoutBatch::StdoutBatch(Deferral defer) : defer_(std::move(defer)) { ++batch_depth; }

StdoutBatch::~StdoutBatch() {
  if (--batch_depth > 0) return;
  auto& mine = *batched;
  if (mine.lines.empty() || mine.write_due) return;
  mine.write_due = defer_ && defer_([keep = batched] { keep->Write(); });
  if (!mine.write_due) mine.Write();
}

}  // namespace logging
