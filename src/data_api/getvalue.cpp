/*
 * Turns database cells into typed values, using the column's type name only for cells that arrive
 * as text. getValue visits the cell: numbers pass through, while texts go to ConvertText, which
 * picks a parser or keeps the text. A text that doesn't parse gives 0 or false without an error,
 * so callers can't tell it from a real zero.
 */
#include "data_api/getvalue.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "db/value_text.hpp"

namespace data_api {
namespace {

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  for (auto n : names)
    if (name == n) return true;
  return false;
}

std::string_view WithoutPlus(std::string_view text) {
  // from_chars rejects a leading plus, so it is removed; "++5" and "+-5" keep theirs and fail to
  // parse.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  return text;
}

// A decimal integer; 0 for a text that is not one, the nearest bound beyond the range. Values
// above the signed range keep their unsigned value (BIGINT UNSIGNED).
Value ParseInteger(std::string_view text) {
  text = WithoutPlus(text);
  const char* end = text.data() + text.size();
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), end, v);
  // p stops at the first character outside the number, so "12a" and "12.5" give 0, not 12. On
  // overflow p still moves past all the digits, so a long number gets beyond this test.
  if (p != end || text.empty()) return std::int64_t{0};
  if (ec == std::errc()) return v;
  if (ec != std::errc::result_out_of_range) return std::int64_t{0};
  if (text.front() == '-') return std::numeric_limits<std::int64_t>::min();
  // Second try for values from 2^63 up: 9223372036854775808 fits unsigned, while
  // 18446744073709551616 falls through to the maximum.
  std::uint64_t u = 0;
  auto [q, uec] = std::from_chars(text.data(), end, u);
  if (q == end && uec == std::errc()) return u;
  return std::numeric_limits<std::uint64_t>::max();
}

// The text read in double precision, rounded to the decimals it shows after its first ".".
double ParseNumber(std::string_view text) {
  const auto body = WithoutPlus(text);
  const char* end = body.data() + body.size();
  double v = 0;
  auto [p, ec] = std::from_chars(body.data(), end, v, std::chars_format::general);
  // from_chars also reads "inf" and "nan", which the isfinite test turns into 0.
  if (body.empty() || p != end || ec != std::errc() || !std::isfinite(v)) return 0;
  const auto dot = text.find('.');
  const auto decimals = dot == std::string_view::npos ? 0 : text.size() - dot - 1;
  // "12.50" rounds to 2 decimals. The cap keeps the cast within int; 10^400 is already infinite as
  // a double, and toFixed then returns the number as it is.
  return toFixed(v, static_cast<int>(std::min<std::size_t>(decimals, 400)));
}

bool ParseBool(std::string_view text) { return IsOneOf(text, {"1", "t", "T", "TRUE", "true", "True"}); }

Value ConvertText(const std::string& text, std::string_view type) {
  // Type names match exactly, so "int" in lower case keeps the text.
  if (IsOneOf(type, {"INT", "INTEGER", "TINYINT", "SMALLINT", "MEDIUMINT", "BIGINT"})) return ParseInteger(text);
  if (IsOneOf(type, {"FLOAT", "DOUBLE", "DECIMAL"})) return ParseNumber(text);
  if (type == "BOOL") return ParseBool(text);
  return text;
}

}  // namespace

double toFixed(double num, int decimals) {
  const double scale = std::pow(10.0, decimals);
  double scaled = num * scale;
  // Half a unit with the number's own sign, then truncation, rounds away from zero: 0.25 to one
  // decimal goes 2.5, 3.0, 0.3.
  scaled += std::copysign(0.5, scaled);
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  // Casting a double beyond the int64 range is undefined, so the test comes first; its negated
  // form also catches NaN.
  if (!(scaled > -kLimit && scaled < kLimit)) return num;
  return static_cast<double>(static_cast<std::int64_t>(scaled)) / scale;
}

Value getValue(const db_driver::Cell& raw, std::string_view type_name) {
  struct Visit {
    std::string_view type;
    Value operator()(std::monostate) const { return std::monostate{}; }
    Value operator()(std::int64_t v) const { return v; }
    Value operator()(std::uint64_t v) const { return v; }
    Value operator()(double v) const { return v; }
    Value operator()(const std::string& v) const { return ConvertText(v, type); }
    Value operator()(const db_driver::LocalDateTime& t) const {
      if (db::IsZeroDate(t)) return std::monostate{};
      return t;
    }
  };
  return std::visit(Visit{type_name}, raw);
}

}  // namespace data_api
