#include "db_driver/db_error.hpp"

#include <errmsg.h>
#include <mysqld_error.h>

namespace db_driver {

e::Error DatabaseError(unsigned number, const std::string& message) {
  return e::Error{"Error " + std::to_string(number) + ": " + message, number};
}

e::Error ConnectionError(MYSQL* handle) { return DatabaseError(mysql_errno(handle), mysql_error(handle)); }

e::Error StatementError(MYSQL_STMT* stmt) { return DatabaseError(mysql_stmt_errno(stmt), mysql_stmt_error(stmt)); }

bool IsConnectionLost(unsigned number) {
  switch (number) {
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case CR_COMMANDS_OUT_OF_SYNC:
    case ER_CONNECTION_KILLED:
      return true;
    default:
      return false;
  }
}

// The client reports "gone away" when it cannot write the command or has already closed the
// socket after an earlier failure; a failure while waiting for the answer is "lost" instead.
bool NothingWasSent(unsigned number) { return number == CR_SERVER_GONE_ERROR; }

}  // namespace db_driver
