#pragma once
// Text for XML character data and attribute values.
#include <string>
#include <string_view>

namespace text {

// The text with &, < and > as entities.
std::string XmlText(std::string_view value);
// The same, and the double quote as &quot;.
std::string XmlAttribute(std::string_view value);

}  // namespace text
