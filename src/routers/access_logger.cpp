/*
 * Builds the handler that writes one line per request once the rest of the chain has answered. The
 * values are formatted by small helpers, padded into columns and handed to the sink as one string.
 */
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "routers/middleware.hpp"

namespace routers {

namespace {

// Quotes, backslashes and control bytes escaped, so that a request cannot forge log lines.
std::string Escaped(std::string_view s) {
  std::string out;
  // The byte is unsigned so that UTF-8 bytes from 0x80 up do not compare as negative and pass
  // unchanged.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      // Four characters and the terminator: a line feed becomes \x0a.
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// With `left` the text stands left and the spaces follow it; longer text is never cut.
std::string Padded(std::string s, std::size_t width, bool left) {
  if (s.size() < width) s.insert(left ? s.end() : s.begin(), width - s.size(), ' ');
  return s;
}

std::string LocalTime(std::chrono::system_clock::time_point at) {
  std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d - %H:%M:%S", &tm);
  return buf;
}

std::string Duration(std::chrono::steady_clock::duration d) {
  char buf[32];
  double us = std::chrono::duration<double, std::micro>(d).count();
  // Picks the unit by size: 1500 microseconds print as 1.500ms.
  if (us < 1000)
    std::snprintf(buf, sizeof buf, "%.1fus", us);
  else if (us < 1e6)
    std::snprintf(buf, sizeof buf, "%.3fms", us / 1e3);
  else
    std::snprintf(buf, sizeof buf, "%.3fs", us / 1e6);
  return buf;
}

}  // namespace

http::Handler AccessLogger(LineSink out) {
  return [out = std::move(out)](http::Context& ctx) {
    // The wall clock dates the line; the steady clock measures, since the wall clock may be set
    // meanwhile.
    auto wall = std::chrono::system_clock::now();
    auto start = std::chrono::steady_clock::now();
    ctx.next();
    std::string path = ctx.path;
    if (!ctx.raw_query.empty()) path += "?" + ctx.raw_query;
    out(LocalTime(wall) + " | " + Padded(std::to_string(ctx.response.status), 3, false) + " | " +
        Padded(Duration(std::chrono::steady_clock::now() - start), 12, false) + " | " +
        Padded(Escaped(ctx.client_ip()), 15, false) + " | " + Padded(Escaped(ctx.method), 7, true) + " \"" +
        Escaped(path) + "\"\n");
  };
}

}  // namespace routers
