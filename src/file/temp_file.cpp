/*
 * Makes uniquely named temporary files and deletes them unless they are renamed into place. A file
 * is known either by its path alone (Create, CreateInTemp) or by a copied folder descriptor and a
 * name in that folder (CreateAt and LinkAt, through MakeAt); an open dir_ marks the second kind.
 * Remove, run by the destructor and by move assignment, chooses by that mark how to delete.
 * RenameTo takes only the second kind and then clears the fields, which leaves nothing to delete.
 */
#include "file/temp_file.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <system_error>
#include <utility>

namespace file {

e::Result<TempFile> TempFile::Create(const std::filesystem::path& dir, std::string_view prefix,
                                     std::string_view suffix) {
  std::string name = (dir / (std::string(prefix) + "XXXXXX" + std::string(suffix))).string();
  // mkostemps replaces the six X's in place, so name holds the real path afterwards; the suffix
  // length tells it where the X's end.
  int fd = ::mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return e::Error{"temporary file in " + dir.string() + ": " + std::strerror(errno)};
  return TempFile(File(fd), std::filesystem::path(name));
}

e::Result<TempFile> TempFile::CreateInTemp(std::string_view prefix, std::string_view suffix) {
  std::error_code ec;
  auto dir = std::filesystem::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  return Create(dir, prefix, suffix);
}

template <class Make>
e::Result<TempFile> TempFile::MakeAt(const File& dir, const std::filesystem::path& shown, std::string_view prefix,
                                     Make make) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device rng;
  // The object needs the folder again to rename or unlink, perhaps after the caller has closed its
  // own descriptor, so it keeps a copy.
  File copy(::fcntl(dir.fd(), F_DUPFD_CLOEXEC, 0));
  if (!copy.is_open()) return e::Error{"temporary file in " + shown.string() + ": " + std::strerror(errno)};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(prefix);
    // sizeof counts the closing NUL too; less one, it leaves the 36 letters and digits.
    for (int i = 0; i < 12; ++i) name += kLetters[rng() % (sizeof kLetters - 1)];
    File fd(make(copy.fd(), name));
    if (fd.is_open()) {
      TempFile made(std::move(fd), shown / name);
      made.dir_ = std::move(copy);
      made.name_ = std::move(name);
      e::Result<TempFile> result(std::move(made));
      return result;
    }
    // Only a name already taken is worth another try, up to 100 in all.
    if (errno != EEXIST) break;
  }
  return e::Error{"temporary file in " + shown.string() + ": " + std::strerror(errno)};
}

e::Result<TempFile> TempFile::CreateAt(const File& dir, const std::filesystem::path& shown, std::string_view prefix) {
  return MakeAt(dir, shown, prefix, [](int dirfd, const std::string& name) {
    // O_EXCL makes a taken name fail with EEXIST, on which MakeAt tries another, instead of
    // opening a file that is not ours.
    return ::openat(dirfd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  });
}

e::Result<TempFile> TempFile::LinkAt(const File& dir, const std::filesystem::path& shown, std::string_view prefix,
                                     const std::filesystem::path& source) {
  return MakeAt(dir, shown, prefix, [&](int dirfd, const std::string& name) {
    if (::linkat(AT_FDCWD, source.c_str(), dirfd, name.c_str(), 0) != 0) return -1;
    int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      // The unlink that takes the new link away again may change errno, so the cause is kept
      // first.
      int saved = errno;
      ::unlinkat(dirfd, name.c_str(), 0);
      // MakeAt would read EEXIST as a taken name and try again, though the link itself had been
      // made; EIO ends its loop.
      errno = saved == EEXIST ? EIO : saved;
    }
    return fd;
  });
}

// The exchanges leave other without path or name, so its destructor deletes nothing.
TempFile::TempFile(TempFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      path_(std::exchange(other.path_, {})),
      dir_(std::move(other.dir_)),
      name_(std::exchange(other.name_, {})) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    // The file held so far must go before its path and name are overwritten, or it would stay on
    // disk.
    Remove();
    fd_ = std::move(other.fd_);
    path_ = std::exchange(other.path_, {});
    dir_ = std::move(other.dir_);
    name_ = std::exchange(other.name_, {});
  }
  return *this;
}

// Until the rename succeeds the fields stay as they are, so after a failure the destructor still
// removes the temporary file.
e::Status TempFile::RenameTo(std::string_view name, unsigned mode) {
  if (!dir_.is_open()) return e::Error{"rename " + path_.string() + ": not made in an open folder"};
  // The mode is set before the rename, so the target name never shows the file with its temporary
  // mode. After Close there is no descriptor left, and the name in the folder serves instead.
  int changed = fd_.is_open() ? ::fchmod(fd_.fd(), static_cast<mode_t>(mode))
                              : ::fchmodat(dir_.fd(), name_.c_str(), static_cast<mode_t>(mode), 0);
  if (changed != 0) return e::Error{"chmod " + path_.string() + ": " + std::strerror(errno)};
  Close();
  std::string target(name);
  if (::renameat(dir_.fd(), name_.c_str(), dir_.fd(), target.c_str()) != 0)
    return e::Error{"rename to " + (path_.parent_path() / target).string() + ": " + std::strerror(errno)};
  name_.clear();
  path_.clear();
  dir_ = File();
  return std::nullopt;
}

TempFile::~TempFile() { Remove(); }

void TempFile::Remove() {
  Close();
  if (dir_.is_open()) {
    if (!name_.empty()) ::unlinkat(dir_.fd(), name_.c_str(), 0);
    dir_ = File();
    name_.clear();
    path_.clear();
    return;
  }
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
  path_.clear();
}

e::Status TempFile::Write(std::string_view bytes) {
  if (!fd_.write(bytes)) return e::Error{"writing " + path_.string() + ": " + std::strerror(errno)};
  return std::nullopt;
}

std::uint64_t TempFile::size() const {
  std::error_code ec;
  // Asked by path, so it also works after Close.
  const auto n = std::filesystem::file_size(path_, ec);
  return ec ? 0 : n;
}

}  // namespace file
