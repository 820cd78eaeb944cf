/*
 * Builds the complete settings from conf/app.ini. Load settles the base directory, parses the file
 * below it, maps four sections onto a fresh Loaded and then converts the values whose final form
 * differs from the file's. The caller receives the finished records or a single error message.
 */
#include "setting/setup.hpp"

#include <cstdint>
#include <limits>

#include "setting/current_path.hpp"
#include "setting/ini.hpp"
#include "setting/map.hpp"
#include "setting/megabytes.hpp"

namespace setting {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool IsBlankText(std::string_view s) {
  for (char c : s) {
    if (!IsBlank(c)) return false;
  }
  return true;
}

// A given directory is used as it stands and Load appends to it directly, so it must end in "/":
// "/srv/" leads to "/srv/conf/app.ini".
std::string ChooseCurrentPath(std::string_view dir) {
  if (!IsBlankText(dir)) return std::string(dir);
  auto found = GetCurrentPath();
  return found ? found.value() : std::string();
}

// Megabytes to bytes; a size too large for the type is held as the largest one.
std::int64_t MegabytesToBytes(std::int64_t mb) {
  constexpr auto kMiBs = static_cast<std::int64_t>(kMiB);
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // The quotient is 8796093022207; one megabyte more would overflow the product.
  if (mb > kMax / kMiBs) return kMax;
  if (mb < -(kMax / kMiBs)) return -kMax;
  return mb * kMiBs;
}

e::Status MapSections(const IniFile& file, Loaded& out) {
  if (auto err = mapTo(file, "app", out.app)) return err;
  if (auto err = mapTo(file, "server", out.server)) return err;
  if (auto err = mapTo(file, "database", out.database)) return err;
  return mapTo(file, "comm", out.comm);
}

}  // namespace

e::Result<Loaded> Load(std::string_view dir) {
  Loaded out;
  out.current_path = ChooseCurrentPath(dir);
  auto file = LoadIni(out.current_path + "conf/app.ini");
  if (!file) return e::Error{"setting.Setup, fail to parse 'conf/app.ini': " + file.error().message};
  out.database.ShowSqllog = false;
  out.database.ShowGetSqllog = false;
  out.database.CacheApiSql = false;
  if (auto err = MapSections(*file, out)) return e::Error{"Cfg.MapTo RedisSetting err: " + err->message};
  // This must follow the mapping and happen once: 5 in the file becomes 5242880 here.
  out.app.ImageMaxSize = MegabytesToBytes(out.app.ImageMaxSize);
  out.server.CrtPath = out.current_path + out.server.CrtPath;
  out.server.KeyPath = out.current_path + out.server.KeyPath;
  return out;
}

}  // namespace setting
