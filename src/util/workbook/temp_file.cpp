/*
 * Creates an empty file under a fresh name and removes it when its handle is destroyed or assigned
 * over; an empty path marks a handle that owns nothing.
 */
#include "util/workbook/temp_file.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace util::workbook {

e::Result<TempFile> TempFile::Create(const std::string& suffix) {
  std::error_code ec;
  auto dir = std::filesystem::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  std::string name = (dir / ("equipment-XXXXXX" + suffix)).string();
  // mkstemps writes the chosen letters over the X's in name itself, so name is the real path only
  // after this call.
  const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return e::Error{"temporary file: " + std::string(std::strerror(errno))};
  ::close(fd);
  return TempFile(std::filesystem::path(name));
}

TempFile::TempFile(TempFile&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    // A moved-from path has no promised value; clearing it keeps the source's destructor from
    // removing the file.
    other.path_.clear();
  }
  return *this;
}

TempFile::~TempFile() { remove(); }

std::uint64_t TempFile::size() const {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path_, ec);
  return ec ? 0 : n;
}

std::filesystem::path TempFile::release() {
  auto p = std::move(path_);
  path_.clear();
  return p;
}

void TempFile::remove() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove(path_, ec);
  path_.clear();
}

}  // namespace util::workbook
