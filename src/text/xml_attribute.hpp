#pragma once
// Text for an XML attribute's value.
#include <string>
#include <string_view>

namespace text {

// The text with &, < and > as entities and the double quote as &quot;.
std::string XmlAttribute(std::string_view value);

}  // namespace text
