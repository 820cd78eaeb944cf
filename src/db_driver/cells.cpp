/*
 * Turns column metadata into cell kinds and type names, and column values into cells. For text
 * values, CellFromText picks a parser by kind and hands the parsed value to that kind's maker,
 * which is where rounding, zero dates and the signed or unsigned choice are settled. Text that its
 * parser rejects becomes a bytes cell with the text unchanged, so a value is kept rather than
 * reported as an error. The functions share no state.
 */
#include "db_driver/cells.hpp"

#include <charconv>
#include <limits>

namespace db_driver {
namespace {

constexpr unsigned kBinaryCharset = 63;

// The protocol uses one type code for a text column and its binary twin (TEXT and BLOB, CHAR and
// BINARY), so the column's character set has to tell them apart.
std::string TextOrBinary(const MYSQL_FIELD& f, const char* text, const char* binary) {
  return f.charsetnr == kBinaryCharset ? binary : text;
}

std::string BlobName(const MYSQL_FIELD& f, const char* size) {
  return std::string(size) + TextOrBinary(f, "TEXT", "BLOB");
}

// ENUM and SET columns are sent with the plain string type and marked by a flag, so the flags are
// tested before the character set; otherwise they would be named CHAR.
std::string CharName(const MYSQL_FIELD& f) {
  if (f.flags & ENUM_FLAG) return "ENUM";
  if (f.flags & SET_FLAG) return "SET";
  return TextOrBinary(f, "CHAR", "BINARY");
}

std::string TypeName(const MYSQL_FIELD& f) {
  switch (f.type) {
    case MYSQL_TYPE_TINY:
      return "TINYINT";
    case MYSQL_TYPE_SHORT:
      return "SMALLINT";
    case MYSQL_TYPE_INT24:
      return "MEDIUMINT";
    case MYSQL_TYPE_LONG:
      return "INT";
    case MYSQL_TYPE_LONGLONG:
      return "BIGINT";
    case MYSQL_TYPE_YEAR:
      return "YEAR";
    case MYSQL_TYPE_FLOAT:
      return "FLOAT";
    case MYSQL_TYPE_DOUBLE:
      return "DOUBLE";
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      return "DECIMAL";
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
      return "DATE";
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
      return "DATETIME";
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
      return "TIMESTAMP";
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
      return "TIME";
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
      return TextOrBinary(f, "VARCHAR", "VARBINARY");
    case MYSQL_TYPE_STRING:
      return CharName(f);
    case MYSQL_TYPE_TINY_BLOB:
      return BlobName(f, "TINY");
    case MYSQL_TYPE_MEDIUM_BLOB:
      return BlobName(f, "MEDIUM");
    case MYSQL_TYPE_LONG_BLOB:
      return BlobName(f, "LONG");
    case MYSQL_TYPE_BLOB:
      return BlobName(f, "");
    case MYSQL_TYPE_BIT:
      return "BIT";
    case MYSQL_TYPE_ENUM:
      return "ENUM";
    case MYSQL_TYPE_SET:
      return "SET";
    case MYSQL_TYPE_GEOMETRY:
      return "GEOMETRY";
    case MYSQL_TYPE_JSON:
      return "JSON";
    case MYSQL_TYPE_NULL:
      return "NULL";
    default:
      return "UNKNOWN";
  }
}

// Reads the digits at p (at most max of them) into out; false when there are none.
bool ReadNumber(std::string_view s, std::size_t& p, std::size_t max, unsigned& out) {
  // Stopping at max makes an overlong field fail later: with max 4, "20240-01-01" reads 2024 and
  // leaves p at the 0, where the caller expects "-". The callers ask for at most 6 digits, which
  // an unsigned holds.
  std::size_t start = p;
  out = 0;
  while (p < s.size() && p - start < max && s[p] >= '0' && s[p] <= '9') out = out * 10 + unsigned(s[p++] - '0');
  return p > start;
}

// p moves only on a match, so a failed call can also serve as a test for an optional part, as with
// the fraction in ParseDateTime.
bool Expect(std::string_view s, std::size_t& p, char c) {
  if (p >= s.size() || s[p] != c) return false;
  ++p;
  return true;
}

// Scales a short fraction to microseconds: "5" reads one digit and is multiplied by 10 five times,
// giving 500000, while "000123" has all six digits and stays 123. A seventh digit is left unread,
// and ParseDateTime then rejects the text.
unsigned ReadMicroseconds(std::string_view s, std::size_t& p) {
  std::size_t start = p;
  unsigned digits = 0;
  ReadNumber(s, p, 6, digits);
  for (std::size_t n = p - start; n < 6; ++n) digits *= 10;
  return digits;
}

// "YYYY-MM-DD[ HH:MM:SS[.ffffff]]" as the server writes DATE, DATETIME and TIMESTAMP values.
bool ParseDateTime(std::string_view s, MYSQL_TIME& t) {
  // Clears the time fields too, so a plain date comes out as midnight.
  t = MYSQL_TIME{};
  std::size_t p = 0;
  if (!ReadNumber(s, p, 4, t.year) || !Expect(s, p, '-') || !ReadNumber(s, p, 2, t.month) || !Expect(s, p, '-') ||
      !ReadNumber(s, p, 2, t.day))
    return false;
  if (p == s.size()) return true;
  if (!Expect(s, p, ' ') || !ReadNumber(s, p, 2, t.hour) || !Expect(s, p, ':') || !ReadNumber(s, p, 2, t.minute) ||
      !Expect(s, p, ':') || !ReadNumber(s, p, 2, t.second))
    return false;
  if (Expect(s, p, '.')) t.second_part = ReadMicroseconds(s, p);
  // Leftover characters make the whole value fail, and CellFromText then keeps it as bytes.
  return p == s.size();
}

template <class T>
bool ParseWhole(std::string_view s, T& out) {
  // from_chars also succeeds on a mere prefix, such as the 12 of "12ab", so the end must be
  // checked as well. Empty text fails with an error code.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// A signed column tries the signed range first; a number too large for it, or one from an unsigned
// column, is read as unsigned. "-5" in an unsigned column fits neither path and stays bytes.
Cell IntegerFromText(bool is_unsigned, std::string_view text) {
  if (std::int64_t v; !is_unsigned && ParseWhole(text, v)) return IntegerCell(static_cast<std::uint64_t>(v), false);
  if (std::uint64_t v; ParseWhole(text, v)) return IntegerCell(v, true);
  return BytesCell(text);
}

}  // namespace

// Types not listed become bytes, DECIMAL among them: its digits are kept exactly as received,
// where a double could round them. TIME also lands here and not with the dates.
CellKind KindOf(const MYSQL_FIELD& field) {
  switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
      return CellKind::kInteger;
    case MYSQL_TYPE_FLOAT:
      return CellKind::kFloat;
    case MYSQL_TYPE_DOUBLE:
      return CellKind::kDouble;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
      return CellKind::kDateTime;
    default:
      return CellKind::kBytes;
  }
}

Column DescribeColumn(const MYSQL_FIELD& field) {
  // The server flags TIMESTAMP columns as unsigned too; only numbers are.
  return Column{std::string(field.name, field.name_length), TypeName(field),
                IS_NUM(field.type) && (field.flags & UNSIGNED_FLAG) != 0};
}

// bits holds the 64-bit pattern, which the cast turns back into a negative number for signed
// columns: all ones gives -1. An unsigned value becomes a uint64 cell only above
// 9223372036854775807, so an unsigned 42 yields the same int64 cell as a signed 42.
Cell IntegerCell(std::uint64_t bits, bool is_unsigned) {
  if (is_unsigned && bits > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return bits;
  return static_cast<std::int64_t>(bits);
}

// The server writes FLOAT values with six significant digits; rounding the same way here gives
// the prepared protocol the values of the text protocol.
Cell FloatCell(float value) {
  // For example, 16777216 is written as "1.67772e+07" and read back as 16777200. The result is
  // parsed as a float and only then widened to double.
  char buf[32];
  auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
  float rounded = value;
  std::from_chars(buf, written.ptr, rounded);
  return static_cast<double>(rounded);
}

Cell DoubleCell(double value) { return value; }

// Only the date part decides: a value with year, month and day all zero is NULL whatever its time,
// while 2024-00-00 is kept as it is.
Cell DateTimeCell(const MYSQL_TIME& t) {
  if (t.year == 0 && t.month == 0 && t.day == 0) return std::monostate{};
  return LocalDateTime{int(t.year),   int(t.month),  int(t.day),        int(t.hour),
                       int(t.minute), int(t.second), int(t.second_part)};
}

Cell BytesCell(std::string_view bytes) { return std::string(bytes); }

Cell CellFromText(CellKind kind, bool is_unsigned, std::string_view text) {
  switch (kind) {
    case CellKind::kInteger:
      return IntegerFromText(is_unsigned, text);
    case CellKind::kFloat:
      if (float v; ParseWhole(text, v)) return FloatCell(v);
      break;
    case CellKind::kDouble:
      if (double v; ParseWhole(text, v)) return DoubleCell(v);
      break;
    case CellKind::kDateTime:
      if (MYSQL_TIME t; ParseDateTime(text, t)) return DateTimeCell(t);
      break;
    case CellKind::kBytes:
      break;
  }
  return BytesCell(text);
}

}  // namespace db_driver
