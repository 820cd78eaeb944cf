#pragma once
// The one database engine of the process.
#include <memory>

#include "db_driver/engine.hpp"

namespace db {

// The engine every subsystem runs its SQL through; empty until SQLInit succeeded.
extern std::shared_ptr<db_driver::Engine> Engine;

}  // namespace db
