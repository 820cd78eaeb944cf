/*
 * Builds each root by joining two strings with no separator added, so the slash between them must
 * come from one of the two.
 */
#include "store/store_roots.hpp"

namespace store {

std::filesystem::path DocumentRoot(const app::Services& services) {
  return services.program_dir + services.app.FileSavePath;
}
std::filesystem::path PictureRoot(const app::Services& services) {
  return services.program_dir + services.app.ImageSavePath;
}
std::filesystem::path ThumbnailRoot(const app::Services& services) {
  return services.program_dir + services.app.ThumbnailSavePath;
}

}  // namespace store
