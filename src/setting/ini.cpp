/*
 * Turns INI text into a map of sections, each a map from key to value. LoadIni reads the whole
 * file into memory and hands it to ParseIni, which cuts off one line at a time and stores each
 * pair under the section opened last. The first line that fits no rule ends the parse with an
 * error, so a caller gets either the complete file or nothing of it.
 */
#include "setting/ini.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "file/handle.hpp"
#include "text/ascii.hpp"

namespace setting {
namespace {

// Lines are split at their line ends before they are trimmed.
bool IsBlank(char c) { return text::IsSpace(c); }
std::string_view Trim(std::string_view s) { return text::TrimSpace(s); }

bool IsComment(std::string_view s) { return !s.empty() && (s.front() == ';' || s.front() == '#'); }

// The value without its inline comment; s is already trimmed.
std::string_view StripComment(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((s[i] == ';' || s[i] == '#') && (i == 0 || IsBlank(s[i - 1]))) return Trim(s.substr(0, i));
  }
  return s;
}

// The text of a value as written after "=".
std::string ReadValue(std::string_view raw) {
  std::string_view s = Trim(raw);
  if (!s.empty() && (s.front() == '"' || s.front() == '\'')) {
    // The search starts behind the opening quote, so a value that is a single quote character
    // finds no close and is read as unquoted text.
    std::size_t close = s.find(s.front(), 1);
    if (close != std::string_view::npos) {
      std::string_view rest = Trim(s.substr(close + 1));
      // Other text after the closing quote makes the quotes part of the value: "a" b stays "a" b,
      // quotes included.
      if (rest.empty() || IsComment(rest)) return std::string(s.substr(1, close - 1));
    }
  }
  return std::string(StripComment(s));
}

e::Error LineError(std::size_t number, std::string_view what, std::string_view line) {
  return e::Error{"line " + std::to_string(number) + ": " + std::string(what) + ": " + std::string(line)};
}

}  // namespace

const IniSection* IniFile::section(std::string_view name) const {
  auto it = sections.find(name);
  return it == sections.end() ? nullptr : &it->second;
}

e::Result<IniFile> ParseIni(std::string_view text) {
  // Left in place, the mark would hide a "[" at the start of the first line.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  IniFile file;
  // Elements of a std::map stay where they are, so this pointer remains valid while further
  // sections are added.
  IniSection* current = &file.sections[""];
  std::size_t number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    // At npos, end + 1 would wrap to 0, nothing would be removed and the loop would not end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    std::string_view line = Trim(raw);
    if (line.empty() || IsComment(line)) continue;
    if (line.front() == '[') {
      std::size_t close = line.find(']');
      if (close == std::string_view::npos) return LineError(number, "unclosed section header", line);
      std::string_view rest = Trim(line.substr(close + 1));
      if (!rest.empty() && !IsComment(rest)) return LineError(number, "text after section header", line);
      auto name = Trim(line.substr(1, close - 1));
      current = &file.sections[std::string(name)];
      continue;
    }
    // The first "=" splits the line, so "a=b=c" gives the key "a" and the value "b=c".
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return LineError(number, "no \"=\" after the key", line);
    std::string_view key = Trim(line.substr(0, eq));
    if (key.empty()) return LineError(number, "empty key", line);
    (*current)[std::string(key)] = ReadValue(line.substr(eq + 1));
  }
  return file;
}

e::Result<IniFile> LoadIni(const std::string& path) {
  ::file::File fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (!fd.is_open()) return e::Error{"open " + path + ": " + std::strerror(errno)};
  std::string text;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd.fd(), buf, sizeof buf);
    // A signal cut the read short before any data came; it is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return e::Error{"read " + path + ": " + std::strerror(errno)};
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  return ParseIni(text);
}

}  // namespace setting
