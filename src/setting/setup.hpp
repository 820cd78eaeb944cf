#pragma once
// Loading of conf/app.ini into the settings records.
#include <string>
#include <string_view>

#include "e/result.hpp"
#include "setting/setting.hpp"

namespace setting {

// Everything that loading fills.
struct Loaded {
  std::string current_path;  // the directory of the executable, ending in "/" (empty when not found)
  App app;
  Server server;
  Database database;
  SerialOptions comm;
};

// Loads current_path + "conf/app.ini", where current_path is `dir` when it is not blank, else
// the program directory (empty when that cannot be found). The error is the full message:
// "setting.Setup, fail to parse 'conf/app.ini': ..." or "Cfg.MapTo RedisSetting err: ...".
e::Result<Loaded> Load(std::string_view dir);

}  // namespace setting
