#pragma once
// The engine's options from the [database] settings, and the engine made from them at start-up.
#include <memory>

#include "e/result.hpp"
#include "models/engine.hpp"
#include "setting/setting.hpp"

namespace models {

// The engine made at start-up: the same object as restful::Engine; empty before.
extern std::shared_ptr<Engine> SharedEngine;

// User, password, address, database name and time-outs of the settings; an error (that never
// shows the password) for an unusable Host.
e::Result<EngineOptions> DatabaseOptions(const setting::Database& d);

}  // namespace models
