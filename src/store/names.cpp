/*
 * Splits and checks file names as text, without touching the disk. Slash and backslash both count
 * as separators when a name is cut, so a client's path from either kind of system gives the same
 * parts. PlainSegments applies IsPlainSegment to each piece of a path and gives up at the first
 * one refused, so a caller gets the full list or nothing.
 */
#include "store/names.hpp"

#include <algorithm>

#include "text/ascii.hpp"
#include "text/path_segments.hpp"

namespace store {

std::string Extension(std::string_view name) {
  std::size_t slash = name.find_last_of("/\\");
  std::size_t dot = name.rfind('.');
  // A dot before the last separator belongs to a folder: in "a.b/c" the slash is at 3 and the dot
  // at 1, so the result is "".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  return std::string(name.substr(dot));
}

bool IsImage(std::string_view extension) {
  std::string lower = text::Lower(extension);
  return std::find(kImageExtensions.begin(), kImageExtensions.end(), lower) != kImageExtensions.end();
}

std::string_view LastSegment(std::string_view name) {
  std::size_t slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string ContentName(std::string_view digest, std::string_view extension) {
  return std::string(digest) + std::string(extension);
}

bool IsPlainSegment(std::string_view name, bool empty_allowed) {
  if (name.empty()) return empty_allowed;
  if (name.front() == '.') return false;
  return std::none_of(name.begin(), name.end(), [](char ch) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as below 0x20;
    // the cast keeps such names plain.
    auto byte = static_cast<unsigned char>(ch);
    return ch == '/' || ch == '\\' || byte < 0x20 || byte == 0x7f;
  });
}

std::optional<std::vector<std::string>> PlainSegments(std::string_view path) {
  // ".." is not resolved but refused, as every segment that starts with "." or holds a "\".
  std::vector<std::string> segments;
  for (std::string_view seg : text::PathSegments(path)) {
    if (!IsPlainSegment(seg, false)) return std::nullopt;
    segments.emplace_back(seg);
  }
  if (segments.empty()) return std::nullopt;
  return segments;
}

const std::vector<std::pair<std::string, std::string>>& StoredFileHeaders() {
  static const std::vector<std::pair<std::string, std::string>> headers{
      {"X-Content-Type-Options", "nosniff"},
      {"Content-Security-Policy", "sandbox"},
  };
  return headers;
}

}  // namespace store
