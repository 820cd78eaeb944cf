/*
 * Reads entries of a zip file through minizip in pieces of at most 64 KiB. An Archive owns its zip
 * handle, and one budget shrinks with every byte that Read takes out, across all entries and
 * repeated reads.
 */
#include "data_api/xlsxread/archive.hpp"

#include <minizip/unzip.h>

#include <utility>
#include <vector>

namespace data_api::xlsxread {
namespace {

constexpr int kCaseInsensitive = 2;
constexpr std::size_t kChunk = 64 << 10;

e::Error TooLarge() { return e::Error{"the workbook inflates beyond its limit"}; }

// Closes the current entry on every way out.
struct CurrentEntry {
  // Create this only after the entry has been opened, since the destructor closes it
  // unconditionally.
  unzFile zip;
  ~CurrentEntry() { unzCloseCurrentFile(zip); }
};

}  // namespace

e::Result<Archive> Archive::Open(const std::filesystem::path& path, std::uint64_t budget) {
  unzFile zip = unzOpen64(path.c_str());
  if (zip == nullptr) return e::Error{"not a workbook: the file is no zip archive"};
  return Archive(zip, budget);
}

// The source is left with a null handle, so its destructor closes nothing.
Archive::Archive(Archive&& other) noexcept : zip_(std::exchange(other.zip_, nullptr)), budget_(other.budget_) {}

Archive& Archive::operator=(Archive&& other) noexcept {
  if (this != &other) {
    // The handle held so far is closed first, or it would leak.
    if (zip_ != nullptr) unzClose(zip_);
    zip_ = std::exchange(other.zip_, nullptr);
    budget_ = other.budget_;
  }
  return *this;
}

Archive::~Archive() {
  if (zip_ != nullptr) unzClose(zip_);
}

// This also moves the archive's current entry, so Read locates its own entry each time.
bool Archive::Has(const std::string& entry) { return unzLocateFile(zip_, entry.c_str(), kCaseInsensitive) == UNZ_OK; }

e::Status Archive::Read(const std::string& entry, const std::function<bool(std::string_view)>& sink) {
  if (unzLocateFile(zip_, entry.c_str(), kCaseInsensitive) != UNZ_OK)
    return e::Error{"not a workbook: no entry " + entry};
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    return e::Error{"not a workbook: unreadable entry " + entry};
  // Example: with a budget of 100, an entry of 60 leaves 40, and a following entry that declares
  // 50 is refused before it is opened.
  if (info.uncompressed_size > budget_) return TooLarge();
  if (unzOpenCurrentFile(zip_) != UNZ_OK) return e::Error{"not a workbook: unreadable entry " + entry};
  CurrentEntry current{zip_};
  std::vector<char> buf(kChunk);
  for (;;) {
    int n = unzReadCurrentFile(zip_, buf.data(), static_cast<unsigned>(buf.size()));
    if (n < 0) return e::Error{"not a workbook: damaged entry " + entry};
    if (n == 0) return std::nullopt;
    // The declared size may lie: the bytes that actually come out are counted too.
    if (static_cast<std::uint64_t>(n) > budget_) return TooLarge();
    budget_ -= static_cast<std::uint64_t>(n);
    // An early stop by the sink counts as success. The piece just delivered has already been
    // charged to the budget.
    if (!sink(std::string_view(buf.data(), static_cast<std::size_t>(n)))) return std::nullopt;
  }
}

}  // namespace data_api::xlsxread
