/*
 * Runs the Python workbook reader as a child process and turns what it prints into JSON, with null
 * for a pipe that cannot be opened or output that does not parse.
 */
#include "data_api/read_xlsx.hpp"

#include <cstdio>
#include <memory>
#include <string>

namespace restful_test {

nlohmann::json ReadWorkbook(const std::filesystem::path& path) {
  // SOURCE_ROOT must end in a slash. Standard error is merged into the output, so a Python
  // traceback fails to parse and is printed below.
  const std::string cmd =
      std::string(std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3 '" : "python3 '") + SOURCE_ROOT +
      "tests/data_api/read_xlsx.py' '" + path.string() + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  if (!pipe) return nullptr;
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0;) out.append(buf, n);
  auto parsed = nlohmann::json::parse(out, nullptr, false);
  if (parsed.is_discarded()) {
    std::fprintf(stderr, "workbook reader: %s\n", out.c_str());
    return nullptr;
  }
  return parsed;
}

}  // namespace restful_test
