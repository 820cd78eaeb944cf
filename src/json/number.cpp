#include "json/number.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "json/write_error.hpp"

namespace json {

namespace {

// "1e-07" -> "1e-7": the exponent keeps its sign and loses its leading zeros. Returns the new end.
char* TrimExponent(char* begin, char* end) {
  char* e = static_cast<char*>(std::memchr(begin, 'e', end - begin));
  if (e == nullptr) return end;
  char* digits = e + 2;
  char* first = digits;
  while (first < end - 1 && *first == '0') ++first;
  if (first == digits) return end;
  std::memmove(digits, first, end - first);
  return end - (first - digits);
}

// 2^53 <= |x| < 1e21 (every such double is integral): the shortest digits that read back as x,
// padded with zeros to the units place, as 2^63 gives "9223372036854776000".
char* WriteLargeWhole(char* buf, double x) {
  char sci[kNumberRoom];
  char* sci_end = std::to_chars(sci, sci + kNumberRoom, x, std::chars_format::scientific).ptr;
  char* e = static_cast<char*>(std::memchr(sci, 'e', sci_end - sci));
  int exponent = 0;
  std::from_chars(e + 1 + (e[1] == '+'), sci_end, exponent);
  char* out = buf;
  int digits = 0;
  for (char* p = sci; p < e; ++p)
    if (*p != '.') {
      *out++ = *p;
      if (*p != '-') ++digits;
    }
  for (int i = digits - 1; i < exponent; ++i) *out++ = '0';
  return out;
}

}  // namespace

char* WriteNumber(char* buf, double x) {
  if (std::isnan(x)) throw WriteError("json: unsupported value: NaN");
  if (std::isinf(x)) throw WriteError(x > 0 ? "json: unsupported value: +Inf" : "json: unsupported value: -Inf");
  double a = std::fabs(x);
  // Whole numbers below 2^53 are their own shortest text.
  if (a < 9007199254740992.0 && x == std::trunc(x) && !(x == 0 && std::signbit(x)))
    return std::to_chars(buf, buf + kNumberRoom, static_cast<std::int64_t>(x)).ptr;
  if (a >= 9007199254740992.0 && a < 1e21) return WriteLargeWhole(buf, x);
  bool exponent = a != 0 && (a < 1e-6 || a >= 1e21);
  char* end =
      std::to_chars(buf, buf + kNumberRoom, x, exponent ? std::chars_format::scientific : std::chars_format::fixed).ptr;
  return exponent ? TrimExponent(buf, end) : end;
}

std::string FormatNumber(double x) {
  char buf[kNumberRoom];
  return std::string(buf, WriteNumber(buf, x));
}

}  // namespace json
