#include "http/safe_path.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#include "text/path_segments.hpp"

namespace http {

namespace {

// "." and empty segments dropped, ".." taking back the segment before it and never more; always
// relative, a leading "/" included.
std::string CleanRelative(std::string_view requested) {
  return text::JoinSegments(text::ResolvedSegments(requested, text::Climb::kStop));
}

std::filesystem::path WithoutTrailingSlash(std::filesystem::path p) {
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  return p;
}

bool Missing(int error) { return error == ENOENT || error == ENOTDIR; }

// What the kernel says the descriptor names.
std::optional<std::filesystem::path> PathOf(int fd) {
  char link[32], path[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = ::readlink(link, path, sizeof path);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path || path[0] != '/') return std::nullopt;
  return std::filesystem::path(std::string(path, static_cast<std::size_t>(n)));
}

// Opens the path below the folder's descriptor; the kernel refuses every step out of it
// (RESOLVE_BENEATH: "..", absolute links, links that climb out). Non-blocking, so that a FIFO
// cannot hold the thread; the caller serves regular files only.
file::File OpenBeneath(int dir, const std::string& relative, bool without_links,
                       std::uint64_t flags = O_RDONLY | O_NONBLOCK | O_NOCTTY) {
  open_how how{};
  how.flags = flags | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | (without_links ? RESOLVE_NO_SYMLINKS : 0);
  const char* rel = relative.empty() ? "." : relative.c_str();
  return file::File(static_cast<int>(::syscall(SYS_openat2, dir, rel, &how, sizeof how)));
}

bool SameFolder(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
         a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

// The folder as opened: its descriptor, its identity then and its resolved path.
struct ServedFolder::Dir {
  file::File fd;
  struct stat st {};
  std::filesystem::path path;
};

ServedFolder::ServedFolder(std::filesystem::path folder, bool exact_paths, Links links)
    : folder_(std::move(folder)), exact_paths_(exact_paths), links_(links) {}

ServedFolder::~ServedFolder() = default;

// The kept descriptor while the folder's path names the same folder, unchanged (a new folder in
// its place, even with a reused inode number, has another change time); else the folder opened
// anew. Null when the folder cannot be opened.
std::shared_ptr<const ServedFolder::Dir> ServedFolder::Current() const {
  struct stat now {};
  if (::stat(folder_.c_str(), &now) != 0) return nullptr;
  {
    std::lock_guard lock(mu_);
    if (dir_ && SameFolder(dir_->st, now)) return dir_;
  }
  auto dir = std::make_shared<Dir>();
  dir->fd = file::File(::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir->fd.is_open() || ::fstat(dir->fd.fd(), &dir->st) != 0) return nullptr;
  auto path = PathOf(dir->fd.fd());
  if (!path) return nullptr;
  dir->path = std::move(*path);
  std::lock_guard lock(mu_);
  dir_ = dir;
  return dir;
}

std::optional<std::string> ServedFolder::Relative(std::string_view requested) {
  if (requested.find('\0') != std::string_view::npos) return std::nullopt;
  return CleanRelative(requested);
}

std::optional<struct stat> ServedFolder::StatBeneath(const std::string& relative) const {
  auto dir = Current();
  struct stat st {};
  if (!dir || ::fstatat(dir->fd.fd(), relative.empty() ? "." : relative.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return std::nullopt;
  return st;
}

std::optional<Resolved> ServedFolder::Open(std::string_view requested) const {
  auto cleaned = Relative(requested);
  if (!cleaned) return std::nullopt;
  const std::string& relative = *cleaned;
  auto dir = Current();
  if (links_ == Links::kRefuse) {
    if (!dir) return std::nullopt;
    file::File file = OpenBeneath(dir->fd.fd(), relative, true);
    if (!file.is_open()) return std::nullopt;
    return Resolved{relative.empty() ? dir->path : dir->path / relative, std::move(file), true};
  }
  if (!dir) return ResolveByPath(relative);
  if (!exact_paths_) {
    file::File file = OpenBeneath(dir->fd.fd(), relative, true);
    if (file.is_open()) return Resolved{relative.empty() ? dir->path : dir->path / relative, std::move(file), true};
    if (Missing(errno)) return std::nullopt;
  }
  // Links on the way, or the path is wanted exactly: the kernel resolves and names the file.
  file::File file = OpenBeneath(dir->fd.fd(), relative, false);
  if (!file.is_open()) {
    if (Missing(errno)) return std::nullopt;
    return ResolveByPath(relative);  // refused by the kernel (an absolute link, say) or no openat2
  }
  auto path = PathOf(file.fd());
  if (!path) return ResolveByPath(relative);
  return Resolved{std::move(*path), std::move(file)};
}

// The resolution by path, for what the kernel would not settle: links are followed and the
// result must still lie in the folder.
std::optional<Resolved> ServedFolder::ResolveByPath(const std::string& relative) const {
  std::error_code ec;
  auto base = WithoutTrailingSlash(std::filesystem::weakly_canonical(folder_, ec));
  if (ec) return std::nullopt;
  auto file = std::filesystem::weakly_canonical(base / relative, ec);
  if (ec || !IsWithin(file, base)) return std::nullopt;
  return Resolved{std::move(file), file::File()};
}

file::File OpenFolderBeneath(int base, std::string_view relative) {
  return OpenBeneath(base, std::string(relative), true, O_PATH | O_DIRECTORY);
}

file::File OpenFileBeneath(int base, std::string_view relative) {
  return OpenBeneath(base, std::string(relative), true);
}

bool IsWithin(const std::filesystem::path& path, const std::filesystem::path& base) {
  auto [b, p] = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
  return b == base.end();
}

}  // namespace http
