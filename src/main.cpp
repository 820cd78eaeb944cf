// The program's entry: load the settings, open the database engine and the log, then install,
// remove or run the system service.
#include <vector>

#include "service/command.hpp"
#include "service/signals.hpp"
#include "setting/setting.hpp"
#include "setting/setup.hpp"

int main(int argc, char** argv) {
  service::BlockStopSignals();
  setting::Setup("");
  const auto& server = setting::ServerSetting;
  static service::program prg;
  service::Config config{server.ServerName, server.DisplayName, server.Description};
  service::EndProcess(service::Main(prg, config, std::vector<std::string>(argv, argv + argc)));
}
