#include "console/layout.hpp"

#include <cstdio>

#include "clock/local_time.hpp"

namespace logging {

namespace {

void AppendDigits(std::string& out, int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  out += buf;
}

}  // namespace

std::string FormatTimeLayout(std::string_view layout, const std::tm& t) {
  struct Part {
    std::string_view token;
    int value;
    int width;
  };
  const Part parts[] = {
      {"2006", t.tm_year + 1900, 4}, {"01", t.tm_mon + 1, 2}, {"02", t.tm_mday, 2},
      {"15", t.tm_hour, 2},          {"04", t.tm_min, 2},     {"05", t.tm_sec, 2},
  };
  std::string out;
  for (std::size_t i = 0; i < layout.size();) {
    const Part* match = nullptr;
    for (const auto& p : parts) {
      if (layout.substr(i, p.token.size()) == p.token) {
        match = &p;
        break;
      }
    }
    if (match) {
      AppendDigits(out, match->value, match->width);
      i += match->token.size();
    } else {
      out += layout[i++];
    }
  }
  return out;
}

std::string_view LocalTimeText(std::chrono::system_clock::time_point when, std::string_view layout) {
  thread_local std::time_t last = -1;
  thread_local std::string last_layout;
  thread_local std::string text;
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  if (t != last || layout != last_layout) {
    text = FormatTimeLayout(layout, util::LocalTm(when));
    last = t;
    last_layout = layout;
  }
  return text;
}

}  // namespace logging
