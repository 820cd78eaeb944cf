/*
 * Uses call_once because mysql_library_init is not thread-safe; concurrent callers wait until it
 * has finished.
 */
#include "models/library.hpp"

#include <mysql.h>

#include <mutex>

namespace models {

void InitClientLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

}  // namespace models
