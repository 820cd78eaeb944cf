/*
 * Registers the program with systemd by writing a unit file and running systemctl through
 * RunCommand. Installing writes, reloads and enables; removing disables, deletes and reloads. The
 * first error ends the sequence and is returned, with the earlier steps left as they are. Both
 * directions derive the file's path from the configured name and the unit directory, so these must
 * be the same for a removal to find what an install wrote.
 */
#include "service/systemd.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "file/handle.hpp"
#include "service/process.hpp"

namespace service {
namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  // A variable that is set but empty counts as unset and gives the fallback.
  return v != nullptr && *v != '\0' ? std::string(v) : fallback;
}

// systemd expands "%" specifiers in these settings.
std::string EscapePercent(const std::string& s) {
  std::string out;
  for (char c : s) {
    out += c;
    // systemd reads a doubled sign as one literal "%": "50% load" is written as "50%% load".
    if (c == '%') out += '%';
  }
  return out;
}

// The command line of ExecStart: quoted when the path holds blanks, quotes or backslashes.
std::string CommandLine(const std::string& executable) {
  std::string path = EscapePercent(executable);
  // A semicolon brings the quotes as well. /opt/eq/server is returned as it is, /opt/my app/server
  // gets quotes around it, and a quote or backslash inside the quoted form gets a backslash before
  // it.
  if (path.find_first_of(" \t\"'\\;") == std::string::npos) return path;
  std::string out = "\"";
  for (char c : path) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string UnitPath(const Config& config, const UnitOptions& options) {
  return (std::filesystem::path(options.unit_dir) / (config.name + ".service")).string();
}

std::string UnitName(const Config& config) { return config.name + ".service"; }

e::Status WriteNewFile(const std::string& path, const std::string& text) {
  // O_EXCL makes the check for an existing file and the creation one step, so a unit that appears
  // in the meantime is not overwritten.
  file::File out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!out.is_open() && errno == EEXIST) return e::Error{path + " already exists"};
  if (!out.is_open()) return e::Error{"open " + path + ": " + std::strerror(errno)};
  if (!out.write(text)) {
    // The message is built before close and unlink, either of which may change errno. The partial
    // file is then removed, as it would make the next install fail with "already exists".
    std::string err = "write " + path + ": " + std::strerror(errno);
    out.close();
    ::unlink(path.c_str());
    return e::Error{err};
  }
  // Some file systems report a failed write only on closing, so success is not claimed before
  // this.
  if (!out.close()) return e::Error{"close " + path + ": " + std::strerror(errno)};
  return std::nullopt;
}

}  // namespace

UnitOptions UnitOptionsFromEnvironment() {
  // Supplies the member initializers of the struct, which keeps the default values in one place.
  UnitOptions defaults;
  return UnitOptions{.unit_dir = EnvOr("EQUIPMENT_UNIT_DIR", defaults.unit_dir),
                     .systemctl = EnvOr("EQUIPMENT_SYSTEMCTL", defaults.systemctl)};
}

std::string UnitText(const Config& config, const std::string& executable) {
  // For /opt/eq/server the working directory becomes /opt/eq.
  std::string dir = std::filesystem::path(executable).parent_path().string();
  return "[Unit]\n"
         "Description=" +
         EscapePercent(config.description) +
         "\n"
         "\n"
         "[Service]\n"
         "ExecStart=" +
         CommandLine(executable) +
         "\n"
         "WorkingDirectory=" +
         EscapePercent(dir) +
         "\n"
         "Restart=on-failure\n"
         "\n"
         "[Install]\n"
         "WantedBy=multi-user.target\n";
}

e::Status InstallUnit(const Config& config, const std::string& executable, const UnitOptions& options) {
  if (auto err = WriteNewFile(UnitPath(config, options), UnitText(config, executable))) return err;
  if (auto err = RunCommand({options.systemctl, "daemon-reload"})) return err;
  // Enabling links the unit for the next boot; it does not start the service now.
  return RunCommand({options.systemctl, "enable", UnitName(config)});
}

e::Status RemoveUnit(const Config& config, const UnitOptions& options) {
  std::string path = UnitPath(config, options);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return e::Error{path + ": service is not installed"};
  // Done while the unit file still exists, since systemctl reads its [Install] section to know
  // which links to take away.
  if (auto err = RunCommand({options.systemctl, "disable", UnitName(config)})) return err;
  if (::unlink(path.c_str()) != 0) return e::Error{"remove " + path + ": " + std::strerror(errno)};
  return RunCommand({options.systemctl, "daemon-reload"});
}

}  // namespace service
