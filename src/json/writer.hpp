#pragma once
// Our JSON writer: compact text, map members in ascending byte order of keys, record members in
// field order, HTML-safe strings, shortest numbers.
#include <nlohmann/json.hpp>
#include <string>

#include "json/number.hpp"
#include "json/string.hpp"
#include "json/time.hpp"
#include "json/write_error.hpp"

namespace json {

// Compact JSON text of a value (no blanks between tokens).
// - Objects of nlohmann::json (maps) come out in ascending byte order of their keys; objects of
//   nlohmann::ordered_json (records) in the order their members were added.
// - Strings as AppendQuoted writes them; numbers: int64 and uint64 exact, doubles by FormatNumber;
//   null for null (and for a discarded value); binary values as standard Base64 text.
// Throws WriteError (NaN or infinity anywhere in the value) before returning any text.
std::string Write(const nlohmann::json& value);
std::string Write(const nlohmann::ordered_json& value);

// Variations of the text, written in the same walk (no copy of the value is made).
struct WriteOptions {
  bool numbers_as_doubles = false;                        // integers written as the doubles they convert to
  bool (*hidden_member)(std::string_view key) = nullptr;  // such members' values written as "***"
};
std::string Write(const nlohmann::json& value, const WriteOptions& options);

// Appends the text to out. On WriteError out is left as it was.
void AppendTo(std::string& out, const nlohmann::json& value);
void AppendTo(std::string& out, const nlohmann::ordered_json& value);

}  // namespace json
