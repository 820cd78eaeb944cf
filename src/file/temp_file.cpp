#include "file/temp_file.hpp"

#include <fcntl.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

namespace file {

e::Result<TempFile> TempFile::Create(const std::filesystem::path& dir, std::string_view prefix,
                                     std::string_view suffix) {
  std::string name = (dir / (std::string(prefix) + "XXXXXX" + std::string(suffix))).string();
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

TempFile::TempFile(TempFile&& other) noexcept : fd_(std::move(other.fd_)), path_(std::exchange(other.path_, {})) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    Remove();
    fd_ = std::move(other.fd_);
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

TempFile::~TempFile() { Remove(); }

void TempFile::Remove() {
  Close();
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
  path_.clear();
}

e::Status TempFile::Write(std::string_view bytes) {
  if (!fd_.write(bytes)) return e::Error{"writing " + path_.string() + ": " + std::strerror(errno)};
  return std::nullopt;
}

e::Status TempFile::RenameTo(const std::filesystem::path& target) {
  Close();
  if (::rename(path_.c_str(), target.c_str()) != 0)
    return e::Error{"renaming " + path_.string() + " to " + target.string() + ": " + std::strerror(errno)};
  path_.clear();
  return std::nullopt;
}

std::uint64_t TempFile::size() const {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path_, ec);
  return ec ? 0 : n;
}

}  // namespace file
