/*
 * Runs the Python reader script once through the shell for all the given paths, collects what it
 * prints and parses that as JSON.
 */
#include "workbook/read_back.hpp"

#include <cstdio>
#include <memory>
#include <string>

namespace workbook_test {

nlohmann::json ReadBack(const std::vector<std::filesystem::path>& paths) {
  std::string cmd = std::string(std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3 '" : "python3 '") +
                    SOURCE_ROOT + "tests/workbook/read_back.py'";
  for (const auto& p : paths) cmd += " '" + p.string() + "'";
  // Stderr joins stdout, so a Python traceback ends up in out, fails to parse and comes back as
  // the error text.
  cmd += " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  if (!pipe) return {{"error", "cannot start " + cmd}};
  std::string out;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0;) out.append(buf, n);
  auto parsed = nlohmann::json::parse(out, nullptr, false);
  if (parsed.is_discarded()) return {{"error", out.substr(0, 2000)}};
  return parsed;
}

}  // namespace workbook_test
