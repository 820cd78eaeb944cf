#pragma once
// Mapping of one INI section onto one settings record.
#include <string_view>

#include "e/result.hpp"
#include "setting/ini.hpp"
#include "setting/setting.hpp"

namespace setting {

// Keys name fields exactly; other keys are ignored and absent keys keep the field's value.
// A value that cannot be read as its field's type, or an empty one, leaves the field as it is.
// An absent section maps nothing.
e::Status mapTo(const IniFile& file, std::string_view section, App& record);
e::Status mapTo(const IniFile& file, std::string_view section, Server& record);
e::Status mapTo(const IniFile& file, std::string_view section, Database& record);
e::Status mapTo(const IniFile& file, std::string_view section, SerialOptions& record);

}  // namespace setting
