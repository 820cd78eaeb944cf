/*
 * Hands out one mutex per name; the table holds only weak pointers, so the NameLock objects keep
 * each mutex alive.
 */
#include "file/name_locks.hpp"

namespace file {

std::shared_ptr<std::mutex> NameLocks::MutexOf(const std::string& name) {
  std::lock_guard guard(mu_);
  std::erase_if(table_, [](const auto& entry) { return entry.second.expired(); });
  auto& slot = table_[name];
  std::shared_ptr<std::mutex> mutex = slot.lock();
  if (!mutex) slot = mutex = std::make_shared<std::mutex>();
  return mutex;
}

// mutex_ is initialized before lock_ and destroyed after it, so the unlock still finds its mutex.
NameLock::NameLock(NameLocks& locks, const std::filesystem::path& target)
    : mutex_(locks.MutexOf(target.string())), lock_(*mutex_) {}

}  // namespace file
