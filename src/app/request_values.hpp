#pragma once
// Reading members of a JSON request body: every value as text, integers from that text.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace app {

// The body decoded as JSON; a body that is not JSON, or nests deeper than json::kMaxDepth, gives
// a discarded value (every member missing).
nlohmann::json ParseBody(std::string_view body);

// A string as its own text; any other value as its JSON text after decoding: numbers through a
// double, object members sorted, "<", ">", "&", U+2028 and U+2029 escaped.
std::string TextOf(const nlohmann::json& value);

// True when the body is an object holding the member, whatever its value.
bool Has(const nlohmann::json& body, std::string_view key);

// The text reading of a member; "" when it is missing or the body is not an object.
std::string Text(const nlohmann::json& body, std::string_view key);

// A signed base-10 64-bit integer, 0 when the text does not parse.
std::int64_t ParseInteger(std::string_view text);

// The integer reading of a member: its text parsed, 0 when missing or not an integer.
std::int64_t Integer(const nlohmann::json& body, std::string_view key);

}  // namespace app
