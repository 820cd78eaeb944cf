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

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  // Appends bytes at the end of what was written so far.
  e::Status Write(std::string_view bytes);
  // Closes the descriptor; the file stays until the object goes.
  void Close() { fd_ = File(); }
  // Closes the file and renames it to `target` (replacing a file there), after which it is no
  // longer removed; an error leaves the temporary file to be removed as usual.
  e::Status RenameTo(const std::filesystem::path& target);
  const std::filesystem::path& path() const { return path_; }
  // The file's size in bytes (0 when it cannot be read).
  std::uint64_t size() const;

 private:
  TempFile(File fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
  void Remove();

  File fd_;
  std::filesystem::path path_;
};

}  // namespace file
