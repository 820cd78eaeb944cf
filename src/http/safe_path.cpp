#include "http/safe_path.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace http {

namespace {

// "." and empty segments dropped, ".." taking back the segment before it and never more.
std::string CleanRelative(std::string_view requested) {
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
  std::string out;
  for (auto seg : kept) {
    if (!out.empty()) out += '/';
    out += seg;
  }
  return out;
}

std::filesystem::path WithoutTrailingSlash(std::filesystem::path p) {
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  return p;
}

bool Missing(int error) { return error == ENOENT || error == ENOTDIR; }

// What the kernel alone tells of a cleaned relative path below a folder.
struct Beneath {
  enum { kFound, kMissing, kUndecided } outcome = kUndecided;
  Resolved resolved;  // kFound
};

// The kernel resolves the path below the folder's descriptor and refuses every step out of it
// (RESOLVE_BENEATH: "..", absolute links, links that climb out) and opens the file, in a few system
// calls instead of several per path component. What it refuses or cannot do (no openat2, no
// /proc) stays undecided, for the resolution by path to settle. Non-blocking, so that a FIFO
// cannot hold the thread; the caller serves regular files only.
Beneath ResolveBeneath(const std::filesystem::path& folder, const std::string& relative) {
  FileHandle dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir.open()) return {Missing(errno) ? Beneath::kMissing : Beneath::kUndecided, {}};
  open_how how{};
  how.flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const char* rel = relative.empty() ? "." : relative.c_str();
  FileHandle file(static_cast<int>(::syscall(SYS_openat2, dir.get(), rel, &how, sizeof how)));
  if (!file.open()) return {Missing(errno) ? Beneath::kMissing : Beneath::kUndecided, {}};
  char link[32], path[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", file.get());
  ssize_t n = ::readlink(link, path, sizeof path);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path || path[0] != '/') return {};
  return {Beneath::kFound, {std::string(path, static_cast<std::size_t>(n)), std::move(file)}};
}

}  // namespace

bool IsWithin(const std::filesystem::path& path, const std::filesystem::path& base) {
  auto [b, p] = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
  return b == base.end();
}

std::optional<Resolved> OpenBelow(const std::filesystem::path& folder, std::string_view requested) {
  if (requested.find('\0') != std::string_view::npos) return std::nullopt;
  auto relative = CleanRelative(requested);
  auto beneath = ResolveBeneath(folder, relative);
  if (beneath.outcome == Beneath::kFound) return std::move(beneath.resolved);
  if (beneath.outcome == Beneath::kMissing) return std::nullopt;
  std::error_code ec;
  auto base = WithoutTrailingSlash(std::filesystem::weakly_canonical(folder, ec));
  if (ec) return std::nullopt;
  auto file = std::filesystem::weakly_canonical(base / relative, ec);
  if (ec || !IsWithin(file, base)) return std::nullopt;
  return Resolved{std::move(file), FileHandle()};
}

}  // namespace http
