#pragma once
// The store's root folders below the program directory, from the settings of every request.
#include <filesystem>

namespace api {

std::filesystem::path DocumentRoot();
std::filesystem::path PictureRoot();
std::filesystem::path ThumbnailRoot();

}  // namespace api
