/*
 * Times a request around the rest of the chain and hands one finished line to the sink. The
 * handler takes both clocks, lets the chain run, and then AccessLine builds the line column by
 * column from the context. Texts that come from the client pass through the escaping helpers, and
 * column widths are counted on the escaped form. The only state shared between requests is the
 * cache of the formatted time.
 */
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/layout.hpp"
#include "middleware/middleware.hpp"

namespace middleware {

namespace {

bool NeedsEscape(unsigned char c) { return c == '"' || c == '\\' || c < 0x20 || c == 0x7f; }

// Must agree with AppendEscaped: a quote or backslash gains one byte, a control byte becomes four
// ("\x0a") and so gains three. The three bytes a, quote, line feed give 3 + 1 + 3 = 7.
std::size_t EscapedSize(std::string_view s) {
  std::size_t n = s.size();
  // Read as unsigned char, because a negative char would pass the < 0x20 test and bytes of UTF-8
  // texts would be escaped.
  for (unsigned char c : s)
    if (NeedsEscape(c)) n += c == '"' || c == '\\' ? 1 : 3;
  return n;
}

// Quotes, backslashes and control bytes escaped, so that a request cannot forge log lines.
void AppendEscaped(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (unsigned char c : s) {
    if (!NeedsEscape(c)) {
      out += static_cast<char>(c);
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

// A text as wide as the column or wider gets no blanks and is never cut, so long values push the
// later columns to the right.
void Pad(std::string& out, std::size_t size, std::size_t width) {
  if (size < width) out.append(width - size, ' ');
}

// Right-aligned in `width` columns.
void AppendRight(std::string& out, std::string_view s, std::size_t width) {
  Pad(out, s.size(), width);
  out += s;
}

void AppendEscapedRight(std::string& out, std::string_view s, std::size_t width) {
  Pad(out, EscapedSize(s), width);
  AppendEscaped(out, s);
}

void AppendEscapedLeft(std::string& out, std::string_view s, std::size_t width) {
  AppendEscaped(out, s);
  Pad(out, EscapedSize(s), width);
}

// "2006/01/02 - 15:04:05"
void AppendLocalTime(std::string& out, std::chrono::system_clock::time_point at) {
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never destroyed: requests may end as the process does
  static auto* cache = new console::LocalTimeCache("2006/01/02 - 15:04:05");
  cache->AppendTo(out, at);
}

// The result points into `buf`, which must outlive it. The unit follows the size: 250 us gives
// "250.0us", 1500 us gives "1.500ms" and 2500000 us gives "2.500s".
std::string_view Duration(std::chrono::steady_clock::duration d, char (&buf)[32]) {
  double us = std::chrono::duration<double, std::micro>(d).count();
  int n;
  if (us < 1000)
    n = std::snprintf(buf, sizeof buf, "%.1fus", us);
  else if (us < 1e6)
    n = std::snprintf(buf, sizeof buf, "%.3fms", us / 1e3);
  else
    n = std::snprintf(buf, sizeof buf, "%.3fs", us / 1e6);
  return std::string_view(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string AccessLine(const http::Context& ctx, std::chrono::system_clock::time_point wall,
                       std::chrono::steady_clock::duration took) {
  char status[16], duration[32];
  int status_size = std::snprintf(status, sizeof status, "%d", ctx.response.status);
  std::string ip = ctx.client_ip();
  std::string line;
  line.reserve(80 + ip.size() + ctx.method.size() + ctx.path.size() + ctx.raw_query.size());
  AppendLocalTime(line, wall);
  line += " | ";
  AppendRight(line, std::string_view(status, static_cast<std::size_t>(status_size)), 3);
  line += " | ";
  AppendRight(line, Duration(took, duration), 12);
  line += " | ";
  AppendEscapedRight(line, ip, 15);
  line += " | ";
  AppendEscapedLeft(line, ctx.method, 7);
  line += " \"";
  AppendEscaped(line, ctx.path);
  if (!ctx.raw_query.empty()) {
    line += '?';
    AppendEscaped(line, ctx.raw_query);
  }
  line += "\"\n";
  return line;
}

}  // namespace

http::Handler AccessLogger(LineSink out) {
  return [out = std::move(out)](http::Context& ctx) {
    // The wall clock gives the printed time of arrival; the duration comes from the steady clock,
    // which does not jump when the system time is set.
    auto wall = std::chrono::system_clock::now();
    auto start = std::chrono::steady_clock::now();
    ctx.next();
    out(AccessLine(ctx, wall, std::chrono::steady_clock::now() - start));
  };
}

}  // namespace middleware
