/*
 * Joins the program to systemd: New checks the name before handing out a Service, Install and
 * Uninstall pass on to the unit functions, and Run goes through one start, wait and stop. Run
 * needs the stop signals blocked before it is called, because Start creates a thread and the wait
 * relies on the blocked mask.
 */
#include "service/wrapper.hpp"

#include <filesystem>

#include "service/signals.hpp"

namespace service {
namespace {

// A slash is not among these characters, so the name stays a single file name inside the unit
// directory.
bool IsUnitNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == ':' || c == '@';
}

e::Status CheckName(const std::string& name) {
  if (name.empty()) return e::Error{"service name is empty"};
  for (char c : name) {
    if (!IsUnitNameChar(c)) return e::Error{"invalid service name \"" + name + "\""};
  }
  return std::nullopt;
}

}  // namespace

e::Result<std::string> ExecutablePath() {
  std::error_code ec;
  // The kernel's link gives the resolved path however the program was called, so neither argv[0]
  // nor the working directory matters.
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return e::Error{"executable path: " + ec.message()};
  return path.string();
}

e::Status Service::Install() const {
  auto exe = ExecutablePath();
  if (!exe) return exe.error();
  return InstallUnit(config_, *exe, options_);
}

e::Status Service::Uninstall() const { return RemoveUnit(config_, options_); }

int Service::Run() const {
  if (auto err = prg_->Start()) return 1;
  WaitForStopSignal();
  (void)prg_->Stop();  // never fails
  return 0;
}

e::Result<Service> New(program& prg, const Config& config, const UnitOptions& options) {
  if (auto err = CheckName(config.name)) return *err;
  return Service(prg, config, options);
}

}  // namespace service
