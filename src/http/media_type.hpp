#pragma once
// Header values of the form `type; name=value; name="quoted value"` (Content-Type, Content-Disposition).
#include <map>
#include <string>
#include <string_view>

namespace http {

struct MediaType {
  std::string type;                           // lower case, e.g. "multipart/form-data"
  std::map<std::string, std::string> params;  // names in lower case, values unquoted
};

MediaType ParseMediaType(std::string_view value);

}  // namespace http
