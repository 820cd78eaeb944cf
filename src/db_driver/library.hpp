#pragma once
// The client library is set up once per process, before the first connection.

namespace db_driver {

void InitClientLibrary();

}  // namespace db_driver
