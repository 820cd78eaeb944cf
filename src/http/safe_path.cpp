#include "http/safe_path.hpp"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace http {

namespace {

std::filesystem::path CleanRelative(std::string_view requested) {
  std::vector<std::string_view> kept;
  std::size_t pos = 0;
  while (pos <= requested.size()) {
    std::size_t slash = requested.find('/', pos);
    if (slash == std::string_view::npos) slash = requested.size();
    std::string_view seg = requested.substr(pos, slash - pos);
    if (seg == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (!seg.empty() && seg != ".") {
      kept.push_back(seg);
    }
    pos = slash + 1;
  }
  std::filesystem::path out;
  for (auto seg : kept) out /= std::filesystem::path(std::string(seg));
  return out;
}

std::filesystem::path WithoutTrailingSlash(std::filesystem::path p) {
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  return p;
}

}  // namespace

bool IsWithin(const std::filesystem::path& path, const std::filesystem::path& base) {
  auto [b, p] = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
  return b == base.end();
}

std::optional<std::filesystem::path> ResolveBelow(const std::filesystem::path& folder, std::string_view requested) {
  if (requested.find('\0') != std::string_view::npos) return std::nullopt;
  std::error_code ec;
  auto base = WithoutTrailingSlash(std::filesystem::weakly_canonical(folder, ec));
  if (ec) return std::nullopt;
  auto file = std::filesystem::weakly_canonical(base / CleanRelative(requested), ec);
  if (ec || !IsWithin(file, base)) return std::nullopt;
  return file;
}

}  // namespace http
