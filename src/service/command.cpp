/*
 * Runs the command line: creates the service wrapper, then installs, removes or runs it, and
 * returns the exit status.
 */
#include "service/command.hpp"

#include "console/console.hpp"
#include "service/wrapper.hpp"

namespace service {
namespace {

// A set status means failure: its message follows the failure text and the exit status is 1.
int Report(const e::Status& err, const char* success, const char* failure) {
  if (err) {
    console::WriteStdout(std::string(failure) + " " + err->message);
    return 1;
  }
  console::WriteStdout(success);
  return 0;
}

}  // namespace

int Main(program& prg, const Config& config, const std::vector<std::string>& args) {
  auto svc = New(prg, config, UnitOptionsFromEnvironment());
  if (!svc) {
    const auto& text = svc.error().message;
    console::WriteStdout(text + " service.New() err " + text);
    return 1;
  }
  // args[0] is skipped; without a second argument the command is empty and the service runs.
  std::string command = args.size() > 1 ? args[1] : "";
  if (command == "install") return Report(svc->Install(), "install success", "install err");
  if (command == "remove") return Report(svc->Uninstall(), "Uninstall success", "Uninstall err");
  return svc->Run();
}

}  // namespace service
