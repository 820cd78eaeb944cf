/*
 * Splits a header value into a lowered type and its parameters, working through a view that
 * shrinks from the front. Malformed parameters are skipped rather than reported; only an unclosed
 * quote is flagged, and the caller decides what it means.
 */
#include "http/media_type.hpp"

#include "text/ascii.hpp"

namespace http {

namespace {

// A backslash at the very end stands for itself. With kQuoteAndBackslash the one in "C:\dir"
// stays; with kAny it is dropped.
bool IsEscape(std::string_view s, std::size_t i, QuotedEscapes escapes) {
  if (s[i] != '\\' || i + 1 >= s.size()) return false;
  return escapes == QuotedEscapes::kAny || s[i + 1] == '"' || s[i + 1] == '\\';
}

// Reads a quoted string starting at s[0] == '"'; moves `s` past it. False when it is not closed.
bool ReadQuoted(std::string_view& s, QuotedEscapes escapes, std::string& out) {
  std::size_t i = 1;
  for (; i < s.size() && s[i] != '"'; ++i) {
    if (IsEscape(s, i, escapes)) ++i;
    out.push_back(s[i]);
  }
  bool closed = i < s.size();
  s.remove_prefix(closed ? i + 1 : i);
  return closed;
}

}  // namespace

std::string_view MediaTypeName(std::string_view value) { return text::TrimBlanks(value.substr(0, value.find(';'))); }

MediaType ParseMediaType(std::string_view value, QuotedEscapes escapes) {
  MediaType result;
  std::size_t semi = value.find(';');
  result.type = text::Lower(MediaTypeName(value));
  std::string_view rest = semi == std::string_view::npos ? std::string_view() : value.substr(semi + 1);
  while (!rest.empty()) {
    rest = text::TrimBlanks(rest);
    std::size_t eq = rest.find_first_of("=;");
    // A piece with no '=' before its ';' is skipped: in "a; b=1" only b is read.
    if (eq == std::string_view::npos || rest[eq] == ';') {
      rest = eq == std::string_view::npos ? std::string_view() : rest.substr(eq + 1);
      continue;
    }
    std::string name = text::Lower(text::TrimBlanks(rest.substr(0, eq)));
    rest = text::TrimBlanks(rest.substr(eq + 1));
    std::string param;
    if (!rest.empty() && rest.front() == '"') {
      if (!ReadQuoted(rest, escapes, param)) result.unclosed_quote = true;
    } else {
      std::size_t end = rest.find(';');
      param = std::string(text::TrimBlanks(rest.substr(0, end)));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    // Whatever stands between a closing quote and the next ';' is dropped, so a="x"y; b=1 gives a
    // as x and b as 1.
    std::size_t next = rest.find(';');
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    // emplace keeps the first value when a name is repeated.
    if (!name.empty()) result.params.emplace(std::move(name), std::move(param));
  }
  return result;
}

}  // namespace http
