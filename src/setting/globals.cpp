/*
 * Defines the process-wide settings objects, one of each.
 */
#include "setting/setting.hpp"

namespace setting {

std::string CurrentPath;
App AppSetting;
Server ServerSetting;
Database DatabaseSetting;
SerialOptions CommSetting;

}  // namespace setting
