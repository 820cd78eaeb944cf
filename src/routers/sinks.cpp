#include <unistd.h>

#include <memory>
#include <string>

#include "http/server.hpp"
#include "routers/line_writer.hpp"
#include "routers/middleware.hpp"

namespace routers {

namespace {

constexpr std::size_t kKeptBatch = 16 * 1024;

// Never destroyed, so that a line written while the process ends still has its writer.
LineWriter& Stdout() {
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

}  // namespace

void WriteStdout(std::string_view line) {
  auto& mine = *batched;
  if (batch_depth == 0 && mine.lines.empty()) return Stdout().Write(line);
  mine.lines.append(line);  // after the lines still waiting, in their order
  if (batch_depth == 0) mine.Write();
}

void WriteStderr(std::string_view line) {
  static auto* err = new LineWriter(STDERR_FILENO);
  err->Write(line);
}

StdoutBatch::StdoutBatch() { ++batch_depth; }

// On a server's I/O thread the lines wait for the requests ready on the same loop, for one write.
StdoutBatch::~StdoutBatch() {
  if (--batch_depth > 0) return;
  auto& mine = *batched;
  if (mine.lines.empty() || mine.write_due) return;
  mine.write_due = http::AfterReadyWork([keep = batched] { keep->Write(); });
  if (!mine.write_due) mine.Write();
}

}  // namespace routers
