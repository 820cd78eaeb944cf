#pragma once
// The folders of the store: a root from the settings and at most one subfolder below it, opened
// without following symbolic links, so that nothing written, read or removed through one lies
// outside its root.
#include <filesystem>
#include <string>
#include <string_view>

#include "e/result.hpp"
#include "file/handle.hpp"
#include "file/temp_file.hpp"

namespace store {

// Whether the path exists: false without error when the system reports it missing, the error
// when it cannot tell.
e::Result<bool> PathExists(const std::filesystem::path& path);
// Makes sure that the folder exists, creating it (one level, its parent must exist) when missing.
e::Status PathCheck(const std::filesystem::path& path);

class Folder {
 public:
  // The folder `sub` below `root` ("" for the root itself; else one plain segment, see
  // IsPlainSegment). With `create` a missing root or subfolder is made, one level each.
  static e::Result<Folder> Open(const std::filesystem::path& root, std::string_view sub, bool create);

  const std::filesystem::path& path() const { return path_; }
  int fd() const { return fd_.fd(); }

  // A new temporary file in the folder; TempFile::RenameTo puts it in place.
  e::Result<file::TempFile> NewFile() const;
  // The same, as a hard link to `source`; an error when it lies on another file system.
  e::Result<file::TempFile> LinkFile(const std::filesystem::path& source) const;
  // The regular file `name` open for reading; a closed File when it is missing, a link or no file.
  file::File OpenFile(std::string_view name) const;
  // Removes the regular file `name`; a link, a folder or a missing name is an error.
  e::Status RemoveFile(std::string_view name) const;

 private:
  Folder(file::File fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
  file::File fd_;
  std::filesystem::path path_;
};

}  // namespace store
