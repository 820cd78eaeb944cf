#pragma once
// Handlers that serve files: one fixed file, or the files below a folder. Folders are never
// listed; a missing file is answered 404 with an empty body.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "clocks/clock.hpp"
#include "http/context.hpp"

namespace http {

// Serves one file, whatever the request path. `clock` dates the copy of a small file kept in
// memory (the system's clock when null).
Handler ServeFile(std::filesystem::path file, const clocks::Clock* clock = nullptr);

// Serves the file that the path parameter `param` names below `folder`; nothing outside the folder,
// and nothing inside the `hidden` folders, is ever served.
Handler ServeFolder(std::filesystem::path folder, std::string param, std::vector<std::filesystem::path> hidden = {});

// How a folder is served beyond that: its hidden folders, whether symbolic links inside it are
// followed, and headers that every answer of it carries.
struct FolderServing {
  std::vector<std::filesystem::path> hidden;
  bool follow_links = true;
  std::vector<std::pair<std::string, std::string>> headers;
  const clocks::Clock* clock = nullptr;  // dates the copies of small files kept in memory; the system's when null
};
Handler ServeFolder(std::filesystem::path folder, std::string param, FolderServing serving);

}  // namespace http
