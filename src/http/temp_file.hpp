#pragma once
// A temporary file of our own (created exclusively, mode 0600), removed when the object goes.
#include <filesystem>
#include <string_view>

#include "e/result.hpp"

namespace http {

class TempFile {
 public:
  // Creates a new empty file in `dir` whose name starts with `prefix`.
  static e::Result<TempFile> Create(const std::filesystem::path& dir, std::string_view prefix);

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  // Appends bytes at the end of what was written so far.
  e::Status Write(std::string_view bytes);
  // Closes the descriptor; the file stays until the object goes.
  void Close();
  const std::filesystem::path& path() const { return path_; }

 private:
  TempFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  void Release();

  int fd_ = -1;
  std::filesystem::path path_;
};

}  // namespace http
