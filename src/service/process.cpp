/*
 * Turns an argument vector into a child process, waits for that child and folds the outcome into
 * one status. A failed start, a failed wait, a non-zero exit and death by a signal each give an
 * error that begins with the command line, so callers can pass it on unchanged.
 */
#include "service/process.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>

extern char** environ;

namespace service {
namespace {

std::string CommandText(const std::vector<std::string>& argv) {
  std::string out;
  for (const auto& a : argv) out += (out.empty() ? "" : " ") + a;
  return out;
}

// Spawn attributes that give the child an empty signal mask (the service blocks its stop signals).
class SpawnAttr {
 public:
  SpawnAttr() {
    posix_spawnattr_init(&attr_);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr_, &none);
    // Without this flag the spawn ignores the mask set above and the child inherits the caller's.
    posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK);
  }
  SpawnAttr(const SpawnAttr&) = delete;
  SpawnAttr& operator=(const SpawnAttr&) = delete;
  ~SpawnAttr() { posix_spawnattr_destroy(&attr_); }
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

}  // namespace

e::Status RunCommand(const std::vector<std::string>& argv) {
  if (argv.empty()) return e::Error{"no command"};
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers borrow the strings of argv, which stay alive and unchanged until the spawn has
  // returned.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  SpawnAttr attr;
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, so rc and not errno goes to strerror.
  int rc = posix_spawnp(&pid, args[0], nullptr, attr.get(), args.data(), environ);
  if (rc != 0) return e::Error{CommandText(argv) + ": " + std::strerror(rc)};
  int status = 0;
  // An interrupted wait is repeated; giving up on EINTR would leave the child unreaped.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return e::Error{CommandText(argv) + ": " + std::strerror(errno)};
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
  if (WIFEXITED(status)) return e::Error{CommandText(argv) + ": exit status " + std::to_string(WEXITSTATUS(status))};
  return e::Error{CommandText(argv) + ": " + strsignal(WTERMSIG(status))};
}

}  // namespace service
