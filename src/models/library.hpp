#pragma once
// The client library is set up once per process, before the first connection.

namespace models {

void InitClientLibrary();

}  // namespace models
