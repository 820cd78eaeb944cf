#pragma once
// The engine's options from the [database] settings.
#include "db_driver/engine.hpp"
#include "e/result.hpp"
#include "setting/setting.hpp"

namespace db_driver {

// User, password, address, database name and time-outs of the settings; an error (that never
// shows the password) for an unusable Host.
e::Result<EngineOptions> DatabaseOptions(const setting::Database& d);

}  // namespace db_driver
