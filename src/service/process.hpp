#pragma once
// Running an outside command and waiting for it.
#include <string>
#include <vector>

#include "e/result.hpp"

namespace service {

// Runs argv[0] (looked up in PATH) with the given arguments, no shell in between, with the
// standard streams shared and no signal blocked; an error unless it exits with status 0.
e::Status RunCommand(const std::vector<std::string>& argv);

}  // namespace service
