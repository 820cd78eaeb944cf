// The program's entry: load the settings, create the database engine, open the log, then install,
// remove or run the system service.
#include <vector>

#include "logging/setup.hpp"
#include "service/command.hpp"
#include "service/open_database.hpp"
#include "service/signals.hpp"
#include "setting/setup.hpp"

int main(int argc, char** argv) {
  service::BlockStopSignals();
  const setting::Loaded settings = setting::Setup("");
  service::OpenDatabase(settings.database);
  logging::Setup(logging::LogFilesOf(settings.app, settings.current_path));
  const auto& server = settings.server;
  // Not static: std::exit, by which some faults of the body end the process on the body's own thread
  // (an unknown RunMode), must not destroy it there.
  service::program prg(settings);
  service::Config config{server.ServerName, server.DisplayName, server.Description};
  service::EndProcess(service::Main(prg, config, std::vector<std::string>(argv, argv + argc)));
}
