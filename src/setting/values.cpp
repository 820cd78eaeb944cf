/*
 * Reads the text of a setting as a bool, an integer or a list. The scalar parsers take the whole
 * text or nothing, and an empty optional lets the caller keep the value it had. The list parser
 * accepts any text.
 */
#include "setting/values.hpp"

#include <array>
#include <charconv>

namespace setting {
namespace {

constexpr std::array<std::string_view, 13> kTrue = {"1",   "t",   "T", "TRUE", "true", "True", "YES",
                                                    "yes", "Yes", "y", "ON",   "on",   "On"};
constexpr std::array<std::string_view, 13> kFalse = {"0",  "f",  "F", "FALSE", "false", "False", "NO",
                                                     "no", "No", "n", "OFF",   "off",   "Off"};

// Refusing empty text here also makes ParseInt refuse a lone "-".
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

template <class T>
std::optional<T> FromChars(std::string_view s) {
  T v{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // ec catches a number too large for T; the comparison with the end catches characters left over.
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

// One list element as read: its characters and whether each was escaped.
struct Element {
  std::string text;
  // Runs parallel to text, one entry for each character, so that trimmed can tell an escaped blank
  // from padding.
  std::vector<bool> escaped;
  void add(char c, bool esc) {
    text.push_back(c);
    escaped.push_back(esc);
  }
  std::string trimmed() const {
    std::size_t b = 0, e = text.size();
    while (b < e && !escaped[b] && IsBlank(text[b])) ++b;
    while (e > b && !escaped[e - 1] && IsBlank(text[e - 1])) --e;
    return text.substr(b, e - b);
  }
};

}  // namespace

std::optional<bool> ParseBool(std::string_view s) {
  for (auto w : kTrue) {
    if (s == w) return true;
  }
  for (auto w : kFalse) {
    if (s == w) return false;
  }
  return std::nullopt;
}

std::optional<std::int64_t> ParseInt(std::string_view s) {
  std::string_view digits = s.starts_with('-') ? s.substr(1) : s;
  if (!AllDigits(digits)) return std::nullopt;
  // The sign goes along with the digits, so the lowest value, -9223372036854775808, is read
  // although its digits alone would not fit.
  return FromChars<std::int64_t>(s);
}

std::optional<std::uint64_t> ParseUint(std::string_view s) {
  if (!AllDigits(s)) return std::nullopt;
  return FromChars<std::uint64_t>(s);
}

std::vector<std::string> ParseList(std::string_view s) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  Element cur;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // A backslash at the very end has nothing to escape and is kept as a plain character.
    // Elsewhere "a\,b,c" gives "a,b" and "c".
    if (c == '\\' && i + 1 < s.size()) {
      cur.add(s[++i], true);
    } else if (c == ',') {
      out.push_back(cur.trimmed());
      cur = Element{};
    } else {
      cur.add(c, false);
    }
  }
  // No comma follows the last element, so it is added here; "a," therefore gives "a" and an empty
  // element.
  out.push_back(cur.trimmed());
  return out;
}

}  // namespace setting
