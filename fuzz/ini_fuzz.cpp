// The INI reader and the mapping of its sections onto the settings records. A file that reads
// is written back with every value quoted and must read the same.
// Input: the INI text.
#include <cstdlib>
#include <string>

#include "check.hpp"
#include "input.hpp"
#include "setting/ini.hpp"
#include "setting/map.hpp"
#include "setting/setting.hpp"
#include "setting/values.hpp"

namespace {

// The file as INI text with quoted values; none when a value holds both kinds of quote.
std::optional<std::string> WriteBack(const setting::IniFile& file) {
  std::string out = "; written back\n";
  for (const auto& [name, keys] : file.sections) {
    if (!name.empty()) out += "[" + name + "]\n";
    for (const auto& [key, value] : keys) {
      char quote = value.find('"') == std::string::npos ? '"' : '\'';
      if (value.find(quote) != std::string::npos) return std::nullopt;
      out += key + " = " + quote + value + quote + "\n";
    }
  }
  return out;
}

void CheckMapping(const setting::IniFile& file) {
  for (const auto& [name, keys] : file.sections) {
    setting::App app;
    setting::Server server;
    setting::Database database;
    setting::SerialOptions comm;
    FUZZ_CHECK(!setting::mapTo(file, name, app) && !setting::mapTo(file, name, server));
    FUZZ_CHECK(!setting::mapTo(file, name, database) && !setting::mapTo(file, name, comm));
    for (const auto& [key, value] : keys) {
      (void)setting::ParseBool(value);
      if (auto n = setting::ParseInt(value))
        FUZZ_CHECK(std::to_string(*n) == value || value.starts_with("-0") || value.starts_with('0'));
      if (auto n = setting::ParseUint(value)) FUZZ_CHECK(std::to_string(*n) == value || value.starts_with('0'));
      (void)setting::ParseList(value);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto file = setting::ParseIni(fuzz::AsText(data, size));
  if (!file) {
    FUZZ_CHECK(file.error().message.starts_with("line "));
    return 0;
  }
  for (const auto& [name, keys] : file->sections) {
    FUZZ_CHECK(name.find_first_of("]\n") == std::string::npos);
    for (const auto& [key, value] : keys) {
      FUZZ_CHECK(!key.empty() && key.find_first_of("=\n") == std::string::npos &&
                 value.find('\n') == std::string::npos);
    }
  }
  CheckMapping(*file);
  if (auto text = WriteBack(*file)) {
    auto again = setting::ParseIni(*text);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again->sections == file->sections);
  }
  return 0;
}
