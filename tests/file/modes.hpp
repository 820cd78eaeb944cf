#pragma once
// The umask for a scope, and a path's permission bits.
#include <sys/stat.h>

#include <filesystem>

namespace filetest {

class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

// The permission bits of what the path names (the link followed), or ~0u when it cannot be asked.
inline unsigned ModeOf(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : ~0u;
}

}  // namespace filetest
