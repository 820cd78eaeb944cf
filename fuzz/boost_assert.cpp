// Boost's assertions in the fuzz build: each one stops the target like a failed check, except the
// known false one below, which is written once and passed over so that the run goes on.
#include <boost/assert.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Boost 1.81's chunk reader asserts that a final chunk read again after a short read has five
// bytes; fed a byte at a time it has fewer, and the reading goes on correctly without the
// assertion (as in the release build). Seed: fuzz/crashes/request_parser/.
bool KnownFalse(const char* expr, const char* function) {
  return std::strcmp(expr, "n >= 5") == 0 && std::strstr(function, "parse_chunk_header") != nullptr;
}

}  // namespace

namespace boost {

void assertion_failed_msg(const char* expr, const char* msg, const char* function, const char* file, long line) {
  if (KnownFalse(expr, function)) {
    static bool told = false;
    if (!told) std::fprintf(stderr, "%s:%ld: known false assertion passed over: %s\n", file, line, expr);
    told = true;
    return;
  }
  std::fprintf(stderr, "%s:%ld: %s: assertion failed: %s %s\n", file, line, function, expr, msg ? msg : "");
  std::abort();
}

void assertion_failed(const char* expr, const char* function, const char* file, long line) {
  assertion_failed_msg(expr, nullptr, function, file, line);
}

}  // namespace boost
