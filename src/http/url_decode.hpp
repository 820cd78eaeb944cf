#pragma once
// Percent-decoding of request paths and of url-encoded pairs (query strings, form bodies).
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace http {

// The path with every "%XX" replaced by its byte ("+" stays "+"); nullopt on a malformed escape.
std::optional<std::string> DecodePath(std::string_view path);

// The text with "+" as a blank and "%XX" as its byte; nullopt on a malformed escape.
std::optional<std::string> DecodeFormComponent(std::string_view text);

// Appends the pairs of "a=1&b=2" to `out` in their order; a key without "=" has the empty value,
// empty pairs and pairs with a malformed escape are skipped.
void ParseUrlEncoded(std::string_view text, std::multimap<std::string, std::string>& out);

}  // namespace http
