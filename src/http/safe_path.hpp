#pragma once
// Turning a requested relative path into a file below a served folder.
#include <filesystem>
#include <optional>
#include <string_view>

namespace http {

// Cleans the request path ("." and empty segments dropped, ".." never climbing above the folder),
// joins it to the folder and resolves symbolic links. The result is the resolved file, or nothing
// when it would lie outside the folder (a file that does not exist may give nothing too).
std::optional<std::filesystem::path> ResolveBelow(const std::filesystem::path& folder, std::string_view requested);

// Whether path lies inside base or is base itself (both already resolved).
bool IsWithin(const std::filesystem::path& path, const std::filesystem::path& base);

}  // namespace http
