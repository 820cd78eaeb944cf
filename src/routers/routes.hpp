#pragma once
// The static mounts of the site below the program directory.
#include <filesystem>

#include "http/router.hpp"

namespace routers {

// "/", "/static", "/datas", "/favicon.ico", "/myMap.json", "/file" and "/uploads" below `base`.
void AddStaticMounts(http::RouterGroup& root, const std::filesystem::path& base);

}  // namespace routers
