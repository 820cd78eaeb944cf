#include "workbook/zip_writer.hpp"

#include <zip.h>

#include <algorithm>
#include <limits>

namespace workbook {
namespace {

e::Error Failed(const char* what, int code) {
  return e::Error{std::string("workbook: ") + what + " (zip " + std::to_string(code) + ")"};
}

}  // namespace

void ZipWriter::Closer::operator()(void* zip) const { zipClose(zip, nullptr); }

e::Result<ZipWriter> ZipWriter::Create(const std::filesystem::path& path, int level) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return e::Error{"workbook: cannot be created"};
  return ZipWriter(zip, level);
}

e::Status ZipWriter::Open(const std::string& name, bool large) {
  if (open_entry_) return e::Error{"workbook: an entry is still open"};
  zip_fileinfo info{};
  info.tmz_date.tm_mday = 1;  // 1980-01-01, the zip epoch
  info.tmz_date.tm_year = 1980;
  const int code = zipOpenNewFileInZip64(zip_.get(), name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                         level_, large ? 1 : 0);
  if (code != ZIP_OK) return Failed("entry cannot be added", code);
  open_entry_ = true;
  return std::nullopt;
}

e::Status ZipWriter::BeginEntry(const std::string& name) { return Open(name, true); }

e::Status ZipWriter::Append(std::string_view data) {
  if (!open_entry_) return e::Error{"workbook: no entry is open"};
  while (!data.empty()) {
    const auto take = std::min<std::size_t>(data.size(), std::numeric_limits<unsigned>::max());
    if (const int code = zipWriteInFileInZip(zip_.get(), data.data(), static_cast<unsigned>(take)); code != ZIP_OK)
      return Failed("cannot be written", code);
    data.remove_prefix(take);
  }
  return std::nullopt;
}

e::Status ZipWriter::EndEntry() {
  if (!open_entry_) return e::Error{"workbook: no entry is open"};
  open_entry_ = false;
  if (const int code = zipCloseFileInZip(zip_.get()); code != ZIP_OK) return Failed("cannot be written", code);
  return std::nullopt;
}

e::Status ZipWriter::Add(const std::string& name, std::string_view data) {
  if (auto err = Open(name, false)) return err;
  if (auto err = Append(data)) return err;
  return EndEntry();
}

e::Status ZipWriter::Finish() {
  if (open_entry_) return e::Error{"workbook: an entry is still open"};
  const int code = zipClose(zip_.release(), nullptr);
  if (code != ZIP_OK) return Failed("cannot be written", code);
  return std::nullopt;
}

}  // namespace workbook
