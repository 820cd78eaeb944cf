#pragma once
// One lock per file name, for writers that must not build two files of one name at once.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace file {

// The locks of the names held or waited for; a name's lock goes once nobody holds it.
class NameLocks {
 public:
  NameLocks() = default;
  NameLocks(const NameLocks&) = delete;
  NameLocks& operator=(const NameLocks&) = delete;

 private:
  friend class NameLock;
  std::shared_ptr<std::mutex> MutexOf(const std::string& name);

  std::mutex mu_;
  std::map<std::string, std::weak_ptr<std::mutex>> table_;
};

// Held while one file is built and saved: a second holder of the same name waits for it.
class NameLock {
 public:
  NameLock(NameLocks& locks, const std::filesystem::path& target);

 private:
  std::shared_ptr<std::mutex> mutex_;
  std::unique_lock<std::mutex> lock_;
};

}  // namespace file
