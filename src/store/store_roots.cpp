#include "store/store_roots.hpp"

#include "setting/setting.hpp"

namespace api {

std::filesystem::path DocumentRoot() { return setting::CurrentPath + setting::AppSetting.FileSavePath; }
std::filesystem::path PictureRoot() { return setting::CurrentPath + setting::AppSetting.ImageSavePath; }
std::filesystem::path ThumbnailRoot() { return setting::CurrentPath + setting::AppSetting.ThumbnailSavePath; }

}  // namespace api
