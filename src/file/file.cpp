/*
 * Prepares folders and opens files for appending. The path checks rest on the errno of stat, and
 * MustOpen runs them in order: permission, folder creation, open.
 */
#include "file/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace file {

namespace {

// errno of asking the file system about the path, 0 when it answers.
int StatError(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? 0 : errno;
}

std::string SystemError(const std::string& op, const std::string& path, int err) {
  return op + " " + path + ": " + std::strerror(err);
}

}  // namespace

// Only ENOENT counts as missing; another stat failure gives false here.
bool CheckNotExist(const std::string& path) { return StatError(path) == ENOENT; }

bool CheckPermission(const std::string& path) {
  int err = StatError(path);
  return err == EACCES || err == EPERM;
}

e::Status IsNotExistMkDir(const std::string& path) {
  // A path that exists passes whatever its kind, and so does one that stat could not examine; a
  // later open reports the trouble.
  if (!CheckNotExist(path)) return std::nullopt;
  std::error_code ec;
  // The error_code overload reports a failure through ec instead of throwing.
  std::filesystem::create_directories(path, ec);
  if (ec) return e::Error{SystemError("mkdir", path, ec.value())};
  return std::nullopt;
}

e::Result<File> MustOpen(const std::string& file_name, const std::string& file_path) {
  if (CheckPermission(file_path)) return e::Error{"file.CheckPermission Permission denied src: " + file_path};
  if (auto err = IsNotExistMkDir(file_path)) {
    return e::Error{"file.IsNotExistMkDir src: " + file_path + ", err: " + err->message};
  }
  // The parts are joined as they stand, so the folder needs its trailing slash: "logs/" and
  // "a.log" give "logs/a.log".
  std::string path = file_path + file_name;
  // O_APPEND puts each write at the current end of the file, and O_CLOEXEC keeps the descriptor
  // from programs started by exec.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return e::Error{"Fail to OpenFile :" + SystemError("open", path, errno)};
  return File(fd);
}

}  // namespace file
