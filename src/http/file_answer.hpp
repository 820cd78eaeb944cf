#pragma once
// Answering a request with a file: content type by extension, Content-Length, Last-Modified,
// If-Modified-Since (304) and a single byte range (206, 416 when it cannot be met).
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "file/handle.hpp"
#include "http/context.hpp"

namespace http {

// What the answer with a regular file needs of it, gathered once.
struct FileFacts {
  std::filesystem::path path;
  std::uint64_t size = 0;
  std::time_t modified = 0;
  std::string last_modified;  // `modified` as an HTTP date
  std::string content_type;
  std::string length;                          // `size` in decimal
  std::shared_ptr<const file::File> file;      // the file open for reading, when it is
  std::shared_ptr<const std::string> content;  // its bytes, when kept in memory
};

FileFacts FactsOf(const std::filesystem::path& file, const struct stat& st);

// Answers with the file the facts describe.
void AnswerWithFile(Context& ctx, const FileFacts& facts);

// Answers with the file; false, with nothing written, when it is not a readable regular file.
// `opened`, when open, is that file already open for reading: it is checked and sent instead.
bool SendFile(Context& ctx, const std::filesystem::path& file, file::File opened = file::File());

}  // namespace http
