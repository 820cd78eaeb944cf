#pragma once
// The store's root folders below the program directory, from the settings of every request.
#include <filesystem>

#include "app/services.hpp"

namespace store {

std::filesystem::path DocumentRoot(const app::Services& services);
std::filesystem::path PictureRoot(const app::Services& services);
std::filesystem::path ThumbnailRoot(const app::Services& services);

}  // namespace store
