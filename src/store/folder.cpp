/*
 * Opens a folder of the store and does the file work below it through the open descriptor.
 * Folder::Open checks the subfolder name, creates missing levels when asked and keeps the
 * descriptor together with the path. OpenFile and RemoveFile look names up from the descriptor, so
 * a later change of what the path leads to does not redirect them.
 */
#include "store/folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "console/console.hpp"
#include "http/safe_path.hpp"
#include "store/names.hpp"

namespace store {

namespace {

e::Error SystemError(const std::string& what, const std::filesystem::path& path, int error) {
  return e::Error{what + " " + path.string() + ": " + std::strerror(error)};
}

// "/data/files/" becomes "/data/files", so that lstat sees the last entry itself; "/" has no
// relative part and stays as it is.
std::filesystem::path WithoutTrailingSlash(std::filesystem::path p) {
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  return p;
}

// The subfolder below the open root, made when missing and asked to.
e::Result<file::File> OpenSub(const file::File& root, const std::filesystem::path& shown, const std::string& sub,
                              bool create) {
  file::File dir = http::OpenFolderBeneath(root.fd(), sub);
  if (dir.is_open()) return dir;
  // Only a missing folder is created. The test needs errno as OpenFolderBeneath left it, so no
  // other call may come between.
  if (errno != ENOENT || !create) return SystemError("open", shown, errno);
  console::WriteStdout(shown.string() + "   目录不存在，重新创建");
  // EEXIST is no failure, since someone else may have made the folder in the meantime. The
  // process's umask reduces the mode 0777.
  if (::mkdirat(root.fd(), sub.c_str(), 0777) != 0 && errno != EEXIST) {
    auto err = SystemError("mkdir", shown, errno);
    console::WriteStdout("Mkdir err " + err.message);
    return err;
  }
  // mkdirat returns no descriptor, and the entry may be someone else's, so it is opened in the
  // same way as before.
  dir = http::OpenFolderBeneath(root.fd(), sub);
  if (!dir.is_open()) return SystemError("open", shown, errno);
  return dir;
}

}  // namespace

e::Result<bool> PathExists(const std::filesystem::path& path) {
  struct stat st {};
  // lstat looks at the entry itself, so a link counts as existing even when its target is gone.
  if (::lstat(path.c_str(), &st) == 0) return true;
  // ENOTDIR means that a parent in the path is no folder, so nothing can exist below it.
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return SystemError("stat", path, errno);
}

e::Status PathCheck(const std::filesystem::path& path) {
  auto folder = WithoutTrailingSlash(path);
  auto exists = PathExists(folder);
  // A failed check is only logged; the mkdir below then decides the result.
  if (!exists) console::WriteStdout("exist err " + exists.error().message);
  if (exists && *exists) return std::nullopt;
  console::WriteStdout(folder.string() + "   目录不存在，重新创建");
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    auto err = SystemError("mkdir", folder, errno);
    console::WriteStdout("Mkdir err " + err.message);
    return err;
  }
  return std::nullopt;
}

e::Result<Folder> Folder::Open(const std::filesystem::path& root, std::string_view sub, bool create) {
  // The name is checked before anything is created or opened.
  if (!IsPlainSegment(sub, true)) return e::Error{"invalid folder name"};
  auto root_path = WithoutTrailingSlash(root);
  if (create) {
    if (auto err = PathCheck(root_path)) return *err;
  }
  // O_PATH yields a descriptor that serves as a base for the *at calls without read permission on
  // the folder; O_DIRECTORY refuses anything but a folder, which PathCheck does not test.
  file::File root_fd(::open(root_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root_fd.is_open()) return SystemError("open", root_path, errno);
  if (sub.empty()) return Folder(std::move(root_fd), root_path);
  auto shown = root_path / std::string(sub);
  auto dir = OpenSub(root_fd, shown, std::string(sub), create);
  if (!dir) return dir.error();
  return Folder(std::move(*dir), shown);
}

e::Result<file::TempFile> Folder::NewFile() const { return file::TempFile::CreateAt(fd_, path_, ".upload-"); }

e::Result<file::TempFile> Folder::LinkFile(const std::filesystem::path& source) const {
  return file::TempFile::LinkAt(fd_, path_, ".upload-", source);
}

file::File Folder::OpenFile(std::string_view name) const {
  if (!IsPlainSegment(name, false)) return file::File();
  file::File file = http::OpenFileBeneath(fd_.fd(), name);
  struct stat st {};
  // fstat asks about the file already open, so the answer holds even if the name is given to
  // another file meanwhile.
  if (!file.is_open() || ::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return file::File();
  return file;
}

e::Status Folder::RemoveFile(std::string_view name) const {
  auto shown = path_ / std::string(name);
  if (!IsPlainSegment(name, false)) return e::Error{"remove " + shown.string() + ": invalid file name"};
  // The system calls need a terminated string, which a string_view does not promise.
  std::string entry(name);
  struct stat st {};
  // With AT_SYMLINK_NOFOLLOW a link shows up as a link and fails the test for a regular file,
  // instead of passing as its target.
  if (::fstatat(fd_.fd(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return SystemError("remove", shown, errno);
  if (!S_ISREG(st.st_mode)) return e::Error{"remove " + shown.string() + ": not a regular file"};
  if (::unlinkat(fd_.fd(), entry.c_str(), 0) != 0) return SystemError("remove", shown, errno);
  return std::nullopt;
}

}  // namespace store
