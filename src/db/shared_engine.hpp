#pragma once
// The one database engine of the process.
#include <memory>

#include "models/engine.hpp"

namespace restful {

// The engine every subsystem runs its SQL through; empty until SQLInit succeeded.
extern std::shared_ptr<models::Engine> Engine;

}  // namespace restful
