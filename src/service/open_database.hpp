#pragma once
// Start-up: the one database engine and the statement cache, from the [database] settings.
#include "setting/setting.hpp"

namespace service {

// Creates the engine (without connecting) and preloads the statement cache; ends the process
// with status 1 when the engine cannot be created, after writing the error on standard error
// behind the local date and time.
void OpenDatabase(const setting::Database& database);

}  // namespace service
