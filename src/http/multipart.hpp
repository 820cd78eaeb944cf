#pragma once
// A streaming parser of multipart/form-data bodies. It is fed the body piece by piece as it
// arrives; fields and file parts stay in memory up to a shared budget, and a file part that no
// longer fits, or grows past its own in-memory size, goes whole to a temporary file. The temporary
// files go with the parser.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e/result.hpp"
#include "file/temp_file.hpp"
#include "http/context.hpp"

namespace http {

struct MultipartLimits {
  std::uint64_t memory = 32ull << 20;   // bytes of fields and files kept in memory
  std::size_t part_header = 64 << 10;   // bytes of one part's header block
  std::filesystem::path spool_dir;      // "": the system's temporary folder
  std::uint64_t file_memory = 1 << 20;  // bytes of one file part kept in memory
};

// The boundary of a multipart/form-data Content-Type, nullopt for any other type.
std::optional<std::string> FormDataBoundary(std::string_view content_type);

class MultipartParser {
 public:
  explicit MultipartParser(std::string_view boundary, MultipartLimits limits = {});
  MultipartParser(const MultipartParser&) = delete;
  MultipartParser& operator=(const MultipartParser&) = delete;

  // Takes the next bytes of the body. After an error every later piece is ignored and the
  // fields and files parsed so far are dropped.
  e::Status Feed(std::string_view bytes);
  // Checks that the body ended with its closing boundary.
  e::Status Finish();

  std::multimap<std::string, std::string> TakeFields() { return std::move(fields_); }
  std::vector<FormFile> TakeFiles() { return std::move(files_); }
  // Bytes of fields and file parts held in memory.
  std::uint64_t memory_used() const { return memory_used_; }

 private:
  enum class State { kPreamble, kAfterDelimiter, kPadding, kHeaders, kBody, kDone, kFailed };
  enum class Part { kNone, kField, kFile };

  bool Step();
  bool ScanContent();
  bool ReadDelimiterEnd();
  bool ReadHeaders();
  bool StartPart(std::string_view header_block);
  void AppendToPart(std::string_view bytes);
  void AppendToFile(std::string_view bytes);
  void EndPart();
  bool Fail(std::string message);
  std::string_view Rest() const { return std::string_view(buf_).substr(pos_); }

  const std::string delimiter_;  // CRLF "--" boundary
  const std::boyer_moore_horspool_searcher<std::string::const_iterator> searcher_;
  MultipartLimits limits_;

  std::string buf_;  // unparsed bytes start at pos_
  std::size_t pos_ = 0;
  State state_ = State::kPreamble;
  std::optional<e::Error> error_;

  Part part_ = Part::kNone;
  std::string field_name_;
  std::string value_;
  FormFile file_;
  std::uint64_t memory_used_ = 0;
  std::size_t header_scanned_ = 0;  // bytes of the header block searched for its end so far

  std::multimap<std::string, std::string> fields_;
  std::vector<FormFile> files_;
  std::vector<file::TempFile> spools_;  // the file of a spooled part is spools_.back() while it is written
};

}  // namespace http
