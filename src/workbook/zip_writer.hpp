#pragma once
// A zip archive written front to back into a file: whole entries, or one entry at a time
// appended in pieces. Entries are deflated; sizes beyond 4 GiB take the 64-bit fields; the central
// directory goes out on Finish.
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "e/result.hpp"
#include "file/handle.hpp"

namespace workbook {

class ZipWriter {
 public:
  // Truncates or creates the file at path. level: the deflate level (1 fastest, 9 smallest).
  static e::Result<ZipWriter> Create(const std::filesystem::path& path, int level);

  ZipWriter(ZipWriter&& other) noexcept;
  ZipWriter& operator=(ZipWriter&& other) noexcept;
  ~ZipWriter();

  // An entry with all its bytes.
  e::Status Add(const std::string& name, std::string_view data);
  // An entry whose bytes come by Append until EndEntry; nothing else is added meanwhile. Its
  // first head_size bytes are given only at EndEntry (kept uncompressed, in a place set aside).
  e::Status BeginEntry(const std::string& name, std::size_t head_size = 0);
  e::Status Append(std::string_view data);
  e::Status EndEntry(std::string_view head = {});
  // Writes the central directory and closes the file.
  e::Status Finish();

 private:
  struct Entry {
    std::string name;
    std::uint64_t offset = 0;
    std::uint32_t crc = 0;
    std::uint64_t packed = 0;
    std::uint64_t size = 0;
    std::size_t head = 0;  // bytes set aside at the start
  };
  struct Deflater;

  ZipWriter(file::File out, std::unique_ptr<Deflater> deflater);
  e::Status Put(std::string_view bytes);
  e::Status PutAt(std::string_view bytes, std::uint64_t at);
  e::Status Deflate(std::string_view data, int flush);

  file::File out_;
  std::unique_ptr<Deflater> deflater_;
  std::uint64_t written_ = 0;
  std::vector<Entry> entries_;
  bool open_entry_ = false;
  std::string packed_;  // the deflater's output buffer
};

}  // namespace workbook
