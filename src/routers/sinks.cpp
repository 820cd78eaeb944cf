#include <unistd.h>

#include <string>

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

thread_local int batch_depth = 0;
thread_local std::string batched;

}  // namespace

void WriteStdout(std::string_view line) {
  if (batch_depth > 0) {
    batched.append(line);
    return;
  }
  Stdout().Write(line);
}

void WriteStderr(std::string_view line) {
  static auto* err = new LineWriter(STDERR_FILENO);
  err->Write(line);
}

StdoutBatch::StdoutBatch() { ++batch_depth; }

StdoutBatch::~StdoutBatch() {
  if (--batch_depth > 0 || batched.empty()) return;
  try {
    Stdout().Write(batched);
  } catch (...) {  // out of memory while writing: nothing else to be done
  }
  batched.clear();
  if (batched.capacity() > kKeptBatch) batched.shrink_to_fit();
}

}  // namespace routers
