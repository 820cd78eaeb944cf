#include <cstdio>

#include "routers/middleware.hpp"

namespace routers {

namespace {

// One call per line, so lines of concurrent requests never interleave.
void WriteLine(std::FILE* stream, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

}  // namespace

void WriteStdout(std::string_view line) { WriteLine(stdout, line); }
void WriteStderr(std::string_view line) { WriteLine(stderr, line); }

}  // namespace routers
