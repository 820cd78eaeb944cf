#pragma once
// A zip archive written into a file through minizip: whole entries, or one entry at a time
// appended in pieces. Entries are deflated as they come; an entry begun for pieces takes the
// 64-bit fields whatever its size; the central directory goes out on Finish.
#include <cstdint>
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

  ZipWriter(ZipWriter&& other) noexcept;
  ZipWriter& operator=(ZipWriter&& other) noexcept;
  ~ZipWriter();

  // An entry with all its bytes.
  e::Status Add(const std::string& name, std::string_view data);
  // An entry whose bytes come by Append until EndEntry; nothing else is added meanwhile. Its
  // first head_size bytes (at most 65535) are given only at EndEntry: they are kept uncompressed
  // in a place set aside and written there at the end.
  e::Status BeginEntry(const std::string& name, std::size_t head_size = 0);
  e::Status Append(std::string_view data);
  e::Status EndEntry(std::string_view head = {});
  // Writes the central directory and closes the file.
  e::Status Finish();

  struct Output;  // the file minizip writes through (zip_writer.cpp's own)

 private:
  struct Deflater;
  struct Closer {
    void operator()(void* zip) const;
  };
  struct Entry {
    std::uint64_t head_at = 0;  // where the head's bytes lie in the file
    std::size_t head = 0;
    std::uint32_t crc = 0;  // of the bytes after the head
    std::uint64_t size = 0;
  };

  ZipWriter(std::unique_ptr<Output> out, std::unique_ptr<Deflater> deflater, void* zip, int level);
  e::Status Open(const std::string& name, bool raw);
  e::Status Write(std::string_view bytes);
  e::Status Deflate(std::string_view data, int flush);

  std::unique_ptr<Output> out_;
  std::unique_ptr<Deflater> deflater_;
  std::unique_ptr<void, Closer> zip_;  // writes through out_, so it goes first
  int level_;
  bool open_entry_ = false;
  Entry entry_;
  std::string packed_;  // the deflater's output buffer
};

}  // namespace workbook
