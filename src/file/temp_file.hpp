#pragma once
// A temporary file of our own (created exclusively, mode 0600), removed when the object goes.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "e/result.hpp"
#include "file/handle.hpp"

namespace file {

class TempFile {
 public:
  // Creates a new empty file in `dir` whose name starts with `prefix` and ends with `suffix`.
  static e::Result<TempFile> Create(const std::filesystem::path& dir, std::string_view prefix,
                                    std::string_view suffix = "");
  // The same in the system's temporary folder.
  static e::Result<TempFile> CreateInTemp(std::string_view prefix, std::string_view suffix);
  // A new empty file in the open folder `dir` (a descriptor, kept as a copy), whose name starts
  // with `prefix`; `shown` is the folder's path for messages and path().
  static e::Result<TempFile> CreateAt(const File& dir, const std::filesystem::path& shown, std::string_view prefix);
  // The same, but the new name is a hard link to the existing file `source` (which must be on the
  // same file system), open for reading.
  static e::Result<TempFile> LinkAt(const File& dir, const std::filesystem::path& shown, std::string_view prefix,
                                    const std::filesystem::path& source);

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  // Appends bytes at the end of what was written so far.
  e::Status Write(std::string_view bytes);
  // Closes the descriptor; the file stays until the object goes.
  void Close() { fd_ = File(); }
  // A file made by CreateAt: closes it, gives it `mode` and renames it to `name` in its folder,
  // replacing what had that name; it is then no longer removed. A failure names the target.
  e::Status RenameTo(std::string_view name, unsigned mode);
  const std::filesystem::path& path() const { return path_; }
  // The file's size in bytes (0 when it cannot be read).
  std::uint64_t size() const;

 private:
  TempFile(File fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
  // A new name in `dir` made by `make(dirfd, name)`, which gives the name's open descriptor or -1
  // with errno set; EEXIST tries another name.
  template <class Make>
  static e::Result<TempFile> MakeAt(const File& dir, const std::filesystem::path& shown, std::string_view prefix,
                                    Make make);
  void Remove();

  File fd_;
  std::filesystem::path path_;
  File dir_;          // the folder of a file made by CreateAt
  std::string name_;  // its name there
};

}  // namespace file
