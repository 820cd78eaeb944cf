#pragma once
// The system-service wrapper: the program registered with, and run under, systemd.
#include <string>

#include "e/result.hpp"
#include "service/program.hpp"
#include "service/systemd.hpp"

namespace service {

class Service {
 public:
  Service(program& prg, Config config, UnitOptions options)
      : prg_(&prg), config_(std::move(config)), options_(std::move(options)) {}

  // Registers this executable (no arguments) as the service and enables it.
  e::Status Install() const;
  // Disables and unregisters the service.
  e::Status Uninstall() const;
  // Start, wait for SIGTERM or SIGINT, Stop; the exit status.
  int Run() const;

 private:
  program* prg_;
  Config config_;
  UnitOptions options_;
};

// Creates the wrapper; fails when the name is empty or not usable as a unit name.
e::Result<Service> New(program& prg, const Config& config, const UnitOptions& options);

// The absolute path of the running executable.
e::Result<std::string> ExecutablePath();

}  // namespace service
