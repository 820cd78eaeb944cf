#pragma once
// The command line: "install", "remove", or run as the service.
#include <string>
#include <vector>

#include "service/program.hpp"
#include "service/systemd.hpp"

namespace service {

// Creates the service wrapper for `config` and acts on args[1]: exactly "install" or "remove"
// registers or unregisters the service and writes its outcome line to standard output; anything
// else runs the service until SIGTERM or SIGINT. Returns the exit status.
int Main(program& prg, const Config& config, const std::vector<std::string>& args);

}  // namespace service
