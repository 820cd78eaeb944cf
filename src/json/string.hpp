#pragma once
// Texts as JSON string literals.
#include <string>
#include <string_view>

namespace json {

// Appends text as a quoted JSON string: '"' and '\' escaped, control characters as \b \f \n \r \t
// or \u00XX, "<" ">" "&" U+2028 U+2029 as \u003c \u003e \u0026 \u2028 \u2029, other non-ASCII as
// UTF-8. Each maximal invalid UTF-8 subsequence becomes one U+FFFD. Never fails.
void AppendQuoted(std::string& out, std::string_view text);
std::string Quote(std::string_view text);

}  // namespace json
