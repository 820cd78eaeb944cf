#pragma once
// Turning a requested relative path into a file below a served folder.
#include <filesystem>
#include <optional>
#include <string_view>

#include "http/file_handle.hpp"

namespace http {

struct Resolved {
  std::filesystem::path path;  // the file, its symbolic links resolved
  FileHandle file;             // the file open for reading, when it could be opened already
};

// Cleans the request path ("." and empty segments dropped, ".." never climbing above the folder),
// joins it to the folder and resolves symbolic links. The result is the resolved file, or nothing
// when it would lie outside the folder (a file that does not exist may give nothing too).
std::optional<Resolved> OpenBelow(const std::filesystem::path& folder, std::string_view requested);

// Whether path lies inside base or is base itself (both already resolved).
bool IsWithin(const std::filesystem::path& path, const std::filesystem::path& base);

}  // namespace http
