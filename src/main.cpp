// The program's entry: load the settings, create the database engine, open the log, then install,
// remove or run the system service.
#include <vector>

#include "console/console.hpp"
#include "logging/setup.hpp"
#include "service/command.hpp"
#include "service/open_database.hpp"
#include "service/signals.hpp"
#include "setting/setup.hpp"

int main(int argc, char** argv) {
  service::BlockStopSignals();
  const auto loaded = setting::Load("");
  if (!loaded) {
    console::StdLog(loaded.error().message);
    return 1;
  }
  const setting::Loaded& settings = *loaded;
  auto statements = service::OpenDatabase(settings.database);
  logging::Setup(logging::LogFilesOf(settings.app, settings.current_path));
  const auto& server = settings.server;
  service::program prg(settings, std::move(statements));
  const service::Config config{
      .name = server.ServerName, .display_name = server.DisplayName, .description = server.Description};
  service::EndProcess(service::Main(prg, config, std::vector<std::string>(argv, argv + argc)));
}
