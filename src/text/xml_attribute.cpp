/*
 * Replaces, in one pass, the characters that would be read as markup or end a double-quoted value;
 * an apostrophe stays, so single-quoted values are not covered.
 */
#include "text/xml_attribute.hpp"

namespace text {

std::string XmlAttribute(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace text
