#pragma once
// A temporary file that is removed when its handle goes.
#include <cstdint>
#include <filesystem>
#include <string>

#include "e/result.hpp"

namespace util::workbook {

class TempFile {
 public:
  // Creates an empty file of a fresh name in the system's temporary folder.
  static e::Result<TempFile> Create(const std::string& suffix);

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  const std::filesystem::path& path() const { return path_; }
  // The file's size in bytes (0 when it cannot be read).
  std::uint64_t size() const;
  // Gives up ownership: the file stays and becomes the caller's to remove.
  std::filesystem::path release();

 private:
  explicit TempFile(std::filesystem::path path) : path_(std::move(path)) {}
  void remove();
  std::filesystem::path path_;
};

}  // namespace util::workbook
