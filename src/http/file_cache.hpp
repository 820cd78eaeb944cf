#pragma once
// Small static files kept in memory between requests, with the texts of their answer headers.
// An entry is used only while what its path names now has the status it was read with (device,
// inode, size, mode, links, change and modification times: a write, a rename over it or its
// removal shows at once), and for at most `resolved_for` after its path was last resolved in full,
// so that a folder on the way that is replaced by a link is seen within that time.
#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "clocks/clock.hpp"
#include "file/handle.hpp"
#include "http/file_answer.hpp"

namespace http {

struct FileCacheLimits {
  std::size_t files = 256;
  std::uint64_t file_bytes = 256 * 1024;
  std::uint64_t all_caches_bytes = 2 * 1024 * 1024;  // what every cache of the process keeps together
  std::chrono::milliseconds resolved_for{1000};
  // A file changed later than this before it is read is not kept: a write within the same tick
  // of the file system's clock would leave its times as they were.
  std::chrono::milliseconds settled{1000};
};

class FileCache {
 public:
  using StatusNow = std::function<std::optional<struct stat>()>;

  explicit FileCache(const clocks::Clock& clock, FileCacheLimits limits = {});
  ~FileCache();
  FileCache(const FileCache&) = delete;
  FileCache& operator=(const FileCache&) = delete;

  // The kept facts of `key` while `status_now` still gives the status they were read with and
  // their path was resolved lately; null otherwise (a changed entry is dropped).
  std::shared_ptr<const FileFacts> Find(const std::string& key, const StatusNow& status_now) const;

  // The facts of the file `path`, open as `file`, for answering; null when it is not a regular
  // file. A small, settled file is read whole and kept under `key`.
  std::shared_ptr<const FileFacts> Admit(const std::string& key, const std::filesystem::path& path, file::File file);

 private:
  struct Entry;
  std::optional<std::string> ReadSettled(int fd, const struct stat& st) const;
  void Keep(const std::string& key, std::shared_ptr<const Entry> entry);
  void EraseLocked(std::unordered_map<std::string, std::shared_ptr<const Entry>>::iterator it) const;

  const clocks::Clock& clock_;
  const FileCacheLimits limits_;
  mutable std::mutex mu_;
  mutable std::unordered_map<std::string, std::shared_ptr<const Entry>> entries_;
};

}  // namespace http
