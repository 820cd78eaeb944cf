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

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// What the kernel alone can tell about a cleaned relative path below a folder.
struct Beneath {
  enum { kFound, kMissing, kUndecided } outcome = kUndecided;
  std::filesystem::path file;  // kFound: the resolved file
};

// The kernel resolves the path below the folder's descriptor and refuses every step out of it
// (RESOLVE_BENEATH: "..", absolute links, links that climb out), in a few system calls instead of
// one per path component. Whatever it refuses or cannot do (no openat2, no /proc) stays
// undecided, for the resolution by path to settle.
Beneath ResolveBeneath(const std::filesystem::path& folder, const std::filesystem::path& relative) {
  Descriptor dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return {errno == ENOENT || errno == ENOTDIR ? Beneath::kMissing : Beneath::kUndecided, {}};
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const char* rel = relative.empty() ? "." : relative.c_str();
  Descriptor file(static_cast<int>(::syscall(SYS_openat2, dir.get(), rel, &how, sizeof how)));
  if (file.get() < 0) return {errno == ENOENT || errno == ENOTDIR ? Beneath::kMissing : Beneath::kUndecided, {}};
  char link[32], resolved[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", file.get());
  ssize_t n = ::readlink(link, resolved, sizeof resolved);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof resolved || resolved[0] != '/') return {};
  return {Beneath::kFound, std::filesystem::path(std::string(resolved, static_cast<std::size_t>(n)))};
}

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
  auto relative = CleanRelative(requested);
  auto beneath = ResolveBeneath(folder, relative);
  if (beneath.outcome == Beneath::kFound) return std::move(beneath.file);
  if (beneath.outcome == Beneath::kMissing) return std::nullopt;
  std::error_code ec;
  auto base = WithoutTrailingSlash(std::filesystem::weakly_canonical(folder, ec));
  if (ec) return std::nullopt;
  auto file = std::filesystem::weakly_canonical(base / relative, ec);
  if (ec || !IsWithin(file, base)) return std::nullopt;
  return file;
}

}  // namespace http
