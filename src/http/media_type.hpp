#pragma once
// Header values of the form `type; name=value; name="quoted value"` (Content-Type, Content-Disposition).
#include <map>
#include <string>
#include <string_view>

namespace http {

// How a backslash inside a quoted value is read: as the escape of any character after it, or, as
// browsers write a form part's file name, only before '"' and '\\' (else it is itself).
enum class QuotedEscapes { kAny, kQuoteAndBackslash };

struct MediaType {
  std::string type;                           // lower case, e.g. "multipart/form-data"
  std::map<std::string, std::string> params;  // names in lower case, values unquoted
  bool unclosed_quote = false;                // a quoted value ran to the end of the header value
};

MediaType ParseMediaType(std::string_view value, QuotedEscapes escapes = QuotedEscapes::kAny);

// The type of a header value as written (blanks trimmed, case kept): the type of ParseMediaType
// before it is lowered.
std::string_view MediaTypeName(std::string_view value);

}  // namespace http
