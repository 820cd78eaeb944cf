#pragma once
// A zip archive written into a file through minizip: whole entries, or one entry at a time
// appended in pieces. Entries are deflated as they come; an entry begun for pieces takes the
// 64-bit fields whatever its size; the central directory goes out on Finish.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "e/result.hpp"

namespace workbook {

class ZipWriter {
 public:
  // Truncates or creates the file at path. level: the deflate level (1 fastest, 9 smallest).
  static e::Result<ZipWriter> Create(const std::filesystem::path& path, int level);

  // An entry with all its bytes.
  e::Status Add(const std::string& name, std::string_view data);
  // An entry whose bytes come by Append until EndEntry; nothing else is added meanwhile.
  e::Status BeginEntry(const std::string& name);
  e::Status Append(std::string_view data);
  e::Status EndEntry();
  // Writes the central directory and closes the file.
  e::Status Finish();

 private:
  struct Closer {
    void operator()(void* zip) const;  // a file not finished is closed without its directory
  };
  ZipWriter(void* zip, int level) : zip_(zip), level_(level) {}
  e::Status Open(const std::string& name, bool large);

  std::unique_ptr<void, Closer> zip_;
  int level_;
  bool open_entry_ = false;
};

}  // namespace workbook
