#pragma once
// A fresh folder standing in for the program directory, with settings records whose log settings
// point into it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "logging/setup.hpp"
#include "setting/setup.hpp"

namespace logtest {

class ProgramDir {
 public:
  ProgramDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "logtest.XXXXXX").string();
    root_ = mkdtemp(templ.data());
    settings.current_path = root_.string() + "/";
    auto& app = settings.app;
    app.RuntimeRootPath = "runtime/";
    app.LogSavePath = "logs/";
    app.LogSaveName = "log";
    app.TimeFormat = "20060102";
    app.LogFileExt = "log";
  }
  ~ProgramDir() {
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(root_, ec);
  }
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path log_dir() const { return root_ / "runtime" / "logs"; }
  logging::LogFiles log_files() const { return logging::LogFilesOf(settings.app, settings.current_path); }
  // The log file of the time now.
  std::filesystem::path log_file() const { return log_dir() / logging::getLogFileName(log_files()); }

  setting::Loaded settings;  // current_path is the folder, ending in "/"

 private:
  std::filesystem::path root_;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace logtest
