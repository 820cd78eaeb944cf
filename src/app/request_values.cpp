/*
 * Reads loosely typed fields from a JSON body. Each value is first turned into text, and integers
 * are parsed from that text, so a quoted number works as well. Missing or unusable input gives an
 * empty string or 0 instead of an error.
 */
#include "app/request_values.hpp"

#include <charconv>
#include <system_error>

#include "json/parse.hpp"
#include "json/writer.hpp"

namespace app {

nlohmann::json ParseBody(std::string_view body) { return json::Parse(body); }

std::string TextOf(const nlohmann::json& value) {
  // A string is returned without its quotes; other values become their JSON text, so null reads as
  // "null".
  if (value.is_string()) return value.get<std::string>();
  return json::Write(value, json::WriteOptions{.numbers_as_doubles = true});
}

bool Has(const nlohmann::json& body, std::string_view key) { return body.is_object() && body.find(key) != body.end(); }

std::string Text(const nlohmann::json& body, std::string_view key) {
  if (!body.is_object()) return "";
  auto it = body.find(key);
  return it == body.end() ? std::string() : TextOf(*it);
}

std::int64_t ParseInteger(std::string_view text) {
  // from_chars accepts a leading minus but no plus, so the plus is removed first. Without the
  // second check "+-5" would read as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return 0;
  }
  std::int64_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v, 10);
  // The whole text must be a number in range: "12a", " 12" and an overflowing value all give 0,
  // which a caller cannot tell from a real 0.
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return 0;
  return v;
}

std::int64_t Integer(const nlohmann::json& body, std::string_view key) { return ParseInteger(Text(body, key)); }

}  // namespace app
