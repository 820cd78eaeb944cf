#pragma once
// ASCII text helpers, the same whatever the locale: case folding of names and trimming.
#include <algorithm>
#include <string>
#include <string_view>

namespace text {

// "A" to "Z" lowered, every other byte as it is.
constexpr unsigned char AsciiLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

inline std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(AsciiLower(static_cast<unsigned char>(c)));
  return out;
}

// Equal but for the case of ASCII letters.
inline bool IEquals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(static_cast<unsigned char>(x)) == AsciiLower(static_cast<unsigned char>(y));
         });
}

// Without the leading and trailing bytes that are among `chars`.
inline std::string_view Trim(std::string_view s, std::string_view chars) {
  while (!s.empty() && chars.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  while (!s.empty() && chars.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

// Without leading and trailing blanks (space and tab).
inline std::string_view TrimBlanks(std::string_view s) { return Trim(s, " \t"); }

// White space: space, tab, line end, carriage return, vertical tab, form feed.
inline constexpr std::string_view kSpace = " \t\n\r\v\f";
constexpr bool IsSpace(char c) { return kSpace.find(c) != std::string_view::npos; }
inline std::string_view TrimSpace(std::string_view s) { return Trim(s, kSpace); }

}  // namespace text
