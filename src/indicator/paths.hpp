#pragma once
// The folder checks of the workbook code.
#include <string>

#include "e/result.hpp"

namespace indicator {

// Whether the path (file or folder, links followed) exists: false without error when it does
// not, false with the error when it cannot be examined.
e::Result<bool> PathExists(const std::string& path);
inline e::Result<bool> FileExists(const std::string& path) { return PathExists(path); }

// Makes sure the folder exists, creating its last level only (mode 0777 less the umask); prints
// "exist err …" or "Mkdir err …" on standard error.
e::Status PathCheck(const std::string& path);

}  // namespace indicator
