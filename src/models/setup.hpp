#pragma once
// Opening the database at start-up.
#include <memory>

#include "models/engine.hpp"

namespace models {

// The engine made by Setup: the same object as restful::Engine; empty before Setup.
extern std::shared_ptr<Engine> SharedEngine;

// Opens the engine from the [database] settings; ends the process with status 1 when it cannot
// be created, after writing the error on standard error behind the local date and time.
void Setup();

// The connection string of the [database] settings.
std::string DataSourceName();

}  // namespace models
