/*
 * Runs mysql_library_init once; threads calling meanwhile wait until it has finished.
 */
#include "db_driver/library.hpp"

#include <mysql.h>

#include <mutex>

namespace db_driver {

void InitClientLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

}  // namespace db_driver
