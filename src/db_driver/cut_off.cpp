#include <sys/socket.h>

#include "db_driver/protocols.hpp"

namespace db_driver {

void CutOff(MYSQL* handle) {
  const int fd = mysql_get_socket(handle);
  if (fd >= 0) {
    // Closed with a reset rather than in order: the server's next write fails at once instead of
    // waiting for room that never comes.
    linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }
  mariadb_cancel(handle);
}

}  // namespace db_driver
