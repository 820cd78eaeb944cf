#pragma once
// Reading of one settings value by the type of its field.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setting {

// "1", "t", "T", "TRUE", "true", "True", "YES", "yes", "Yes", "y", "ON", "on", "On" are true, the
// matching words false; anything else is none.
std::optional<bool> ParseBool(std::string_view s);
// Plain decimal digits with an optional leading minus; none when it does not fit or is no number.
std::optional<std::int64_t> ParseInt(std::string_view s);
// Plain decimal digits; none when it does not fit or is no number.
std::optional<std::uint64_t> ParseUint(std::string_view s);
// Splits at ","; a backslash takes the next character literally; each element loses the blanks
// at both ends (escaped ones stay); an empty text gives an empty list.
std::vector<std::string> ParseList(std::string_view s);

}  // namespace setting
