/*
 * Tests a path with stat and creates a missing folder with mkdir, turning errno into error text
 * straight after the failing call.
 */
#include "indicator/paths.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "console/console.hpp"

namespace indicator {

e::Result<bool> PathExists(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return true;
  if (errno == ENOENT) return false;
  return e::Error{"stat " + path + ": " + std::strerror(errno)};
}

e::Status PathCheck(const std::string& path) {
  auto exists = PathExists(path);
  if (!exists.ok()) console::WriteStderr("exist err " + exists.error().message);
  if (exists.ok() && *exists) return std::nullopt;
  // Also reached when stat failed for a reason other than absence; the outcome of mkdir then
  // decides.
  if (::mkdir(path.c_str(), 0777) == 0) return std::nullopt;
  e::Error err{"mkdir " + path + ": " + std::strerror(errno)};
  console::WriteStderr("Mkdir err " + err.message);
  return err;
}

}  // namespace indicator
