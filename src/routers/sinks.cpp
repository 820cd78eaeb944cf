#include <unistd.h>

#include "routers/line_writer.hpp"
#include "routers/middleware.hpp"

namespace routers {

// Never destroyed, so that a line written while the process ends still has its writer.
void WriteStdout(std::string_view line) {
  static auto* out = new LineWriter(STDOUT_FILENO);
  out->Write(line);
}

void WriteStderr(std::string_view line) {
  static auto* err = new LineWriter(STDERR_FILENO);
  err->Write(line);
}

}  // namespace routers
