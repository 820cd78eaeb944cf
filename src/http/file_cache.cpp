/*
 * Keeps file contents in memory between requests under one byte budget shared by the whole
 * process. Admit describes an open file, reads it whole when ReadSettled allows, and hands the
 * result to Keep; Find gives it out again after comparing a new status with the stored one. The
 * map is guarded by mu_, while the byte count is atomic because separate caches, each with its own
 * mutex, change it.
 */
#include "http/file_cache.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

namespace http {

namespace {

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool SameStatus(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mode == b.st_mode &&
         a.st_nlink == b.st_nlink && a.st_uid == b.st_uid && a.st_gid == b.st_gid && SameTime(a.st_mtim, b.st_mtim) &&
         SameTime(a.st_ctim, b.st_ctim);
}

// Precision finer than the clock's is cut off here, which only affects the settled check; SameTime
// compares the nanoseconds exactly.
clocks::Clock::TimePoint AsTimePoint(const timespec& t) {
  return clocks::Clock::TimePoint(std::chrono::duration_cast<clocks::Clock::TimePoint::duration>(
      std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)));
}

// The bytes kept by all caches together.
std::atomic<std::uint64_t> kept_bytes{0};

// Takes n bytes or nothing. With a limit of 2097152 and 2000000 kept, 100000 more are refused. A
// failed exchange reloads `now`, so the limit is tested again.
bool TakeBytes(std::uint64_t n, std::uint64_t limit) {
  auto now = kept_bytes.load();
  do {
    if (now + n > limit) return false;
  } while (!kept_bytes.compare_exchange_weak(now, now + n));
  return true;
}

}  // namespace

struct FileCache::Entry {
  std::shared_ptr<const FileFacts> facts;
  struct stat st {};
  clocks::Clock::TimePoint resolved;
};

FileCache::FileCache(const clocks::Clock& clock, FileCacheLimits limits) : clock_(clock), limits_(limits) {}

FileCache::~FileCache() {
  for (const auto& [key, entry] : entries_) kept_bytes -= entry->facts->size;
}

// The caller holds mu_. The size is read before the erase, which ends the iterator.
void FileCache::EraseLocked(std::unordered_map<std::string, std::shared_ptr<const Entry>>::iterator it) const {
  kept_bytes -= it->second->facts->size;
  entries_.erase(it);
}

std::shared_ptr<const FileFacts> FileCache::Find(const std::string& key, const StatusNow& status_now) const {
  std::shared_ptr<const Entry> entry;
  {
    std::lock_guard lock(mu_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    entry = it->second;
  }
  // Called without the lock, so a slow status check does not hold up other requests; the shared
  // pointer keeps the entry alive meanwhile.
  auto now = status_now();
  if (now && SameStatus(*now, entry->st) && clock_.Now() - entry->resolved <= limits_.resolved_for) return entry->facts;
  std::lock_guard lock(mu_);
  auto it = entries_.find(key);
  // Another thread may have kept a newer entry under this key in between; only the one judged
  // stale is dropped.
  if (it != entries_.end() && it->second == entry) EraseLocked(it);
  return nullptr;
}

std::shared_ptr<const FileFacts> FileCache::Admit(const std::string& key, const std::filesystem::path& path,
                                                  file::File file) {
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  auto facts = std::make_shared<FileFacts>(FactsOf(path, st));
  auto content = ReadSettled(file.fd(), st);
  if (!content) {
    // A file that is not kept is answered from its descriptor, which the facts now own.
    facts->file = std::make_shared<const file::File>(std::move(file));
    return facts;
  }
  facts->content = std::make_shared<const std::string>(std::move(*content));
  auto entry = std::make_shared<Entry>();
  entry->facts = facts;
  entry->st = st;
  // Find never renews this time, so even a busy entry is read anew after resolved_for.
  entry->resolved = clock_.Now();
  Keep(key, std::move(entry));
  return facts;
}

// The whole content of a small file that has not changed lately and did not change while read.
std::optional<std::string> FileCache::ReadSettled(int fd, const struct stat& st) const {
  auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > limits_.file_bytes) return std::nullopt;
  // The change time counts too, since a modification time can be set back. A time in the future
  // gives a negative age and is refused as well.
  auto changed = std::max(AsTimePoint(st.st_mtim), AsTimePoint(st.st_ctim));
  if (clock_.Now() - changed < limits_.settled) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ended before its stated size: it shrank while being read.
    if (n <= 0) return std::nullopt;
    done += static_cast<std::size_t>(n);
  }
  struct stat after {};
  if (::fstat(fd, &after) != 0 || !SameStatus(st, after)) return std::nullopt;
  return bytes;
}

void FileCache::Keep(const std::string& key, std::shared_ptr<const Entry> entry) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(key);
  if (it != entries_.end()) EraseLocked(it);
  // Nothing is evicted to make room. The count is tested first, so that a full map takes no bytes
  // from the budget.
  if (entries_.size() >= limits_.files || !TakeBytes(entry->facts->size, limits_.all_caches_bytes)) return;
  entries_.emplace(key, std::move(entry));
}

}  // namespace http
