/*
 * Both public functions share one pass over the text and differ only in the double quote, which
 * would end a quoted attribute value but means nothing special in character data. Text that is
 * already escaped is escaped again.
 */
#include "text/xml_escape.hpp"

namespace text {
namespace {

std::string Escaped(std::string_view value, bool quote) {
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
        out += quote ? "&quot;" : "\"";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string XmlText(std::string_view value) { return Escaped(value, false); }

std::string XmlAttribute(std::string_view value) { return Escaped(value, true); }

}  // namespace text
