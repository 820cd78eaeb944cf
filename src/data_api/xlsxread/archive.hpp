#pragma once
// The zip archive of a workbook, its entries read as streams under one budget of uncompressed
// bytes for the whole archive, so that a small upload cannot inflate without bound.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "e/result.hpp"

namespace data_api::xlsxread {

class Archive {
 public:
  static e::Result<Archive> Open(const std::filesystem::path& path, std::uint64_t budget);

  Archive(Archive&& other) noexcept;
  Archive& operator=(Archive&& other) noexcept;
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;
  ~Archive();

  bool Has(const std::string& entry);
  // Hands the entry's bytes to sink piece by piece; sink returns false to stop early. An entry
  // that would take more than the budget left is refused before or while it inflates.
  e::Status Read(const std::string& entry, const std::function<bool(std::string_view)>& sink);

 private:
  Archive(void* zip, std::uint64_t budget) : zip_(zip), budget_(budget) {}
  void* zip_ = nullptr;  // unzFile
  std::uint64_t budget_;
};

}  // namespace data_api::xlsxread
