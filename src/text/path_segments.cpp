/*
 * Cuts a path at its slashes, resolves ".." on the text alone and joins the pieces again. The
 * segments are views into the caller's text, which must outlive them.
 */
#include "text/path_segments.hpp"

namespace text {

std::vector<std::string_view> PathSegments(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view segment = path.substr(start, slash - start);
    if (!segment.empty() && segment != ".") segments.push_back(segment);
    // After the last segment this passes the end of the path and ends the loop.
    start = slash + 1;
  }
  return segments;
}

std::vector<std::string_view> ResolvedSegments(std::string_view path, Climb above_start) {
  std::vector<std::string_view> kept;
  for (std::string_view segment : PathSegments(path)) {
    const bool climbs = segment == "..";
    // A kept ".." is not taken back by the next one: under kKeep "../.." stays two segments.
    if (climbs && !kept.empty() && kept.back() != "..") {
      kept.pop_back();
    } else if (!climbs || above_start == Climb::kKeep) {
      kept.push_back(segment);
    }
  }
  return kept;
}

std::string JoinSegments(const std::vector<std::string_view>& segments) {
  std::string out;
  for (std::string_view segment : segments) {
    // A leading "/" is not restored: "/a/b" split and joined gives "a/b".
    if (!out.empty()) out += '/';
    out += segment;
  }
  return out;
}

}  // namespace text
