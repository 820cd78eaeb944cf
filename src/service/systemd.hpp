#pragma once
// Registration of the program as a systemd service: one unit file <name>.service.
#include <string>

#include "e/result.hpp"

namespace service {

// What names the service.
struct Config {
  std::string name;
  std::string display_name;
  std::string description;
};

// Where units live and how systemd is told: EQUIPMENT_UNIT_DIR (default /etc/systemd/system)
// and EQUIPMENT_SYSTEMCTL (default "systemctl").
struct UnitOptions {
  std::string unit_dir = "/etc/systemd/system";
  std::string systemctl = "systemctl";
};
UnitOptions UnitOptionsFromEnvironment();

// The unit: runs `executable` without arguments in its own directory, restarted on failure.
std::string UnitText(const Config& config, const std::string& executable);

// Writes the unit (refusing to replace one), reloads systemd and enables the service.
e::Status InstallUnit(const Config& config, const std::string& executable, const UnitOptions& options);
// Disables the service, removes its unit and reloads systemd.
e::Status RemoveUnit(const Config& config, const UnitOptions& options);

}  // namespace service
