#pragma once
// The static mounts of the site below the program directory.
#include <filesystem>

#include "clocks/clock.hpp"
#include "http/router.hpp"

namespace routers {

// "/", "/static", "/datas", "/favicon.ico", "/myMap.json", "/file" and "/uploads" below `base`;
// `clock` dates the small files they keep in memory.
void AddStaticMounts(http::RouterGroup& root, const std::filesystem::path& base, const clocks::Clock& clock);

}  // namespace routers
