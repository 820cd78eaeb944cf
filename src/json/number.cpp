#include "json/number.hpp"

#include <charconv>
#include <cmath>

#include "json/write_error.hpp"

namespace json {

namespace {

// "1e-07" -> "1e-7": the exponent keeps its sign and loses its leading zeros.
void TrimExponent(std::string& s) {
  auto e = s.find('e');
  if (e == std::string::npos) return;
  auto digits = e + 2;
  auto first = s.find_first_not_of('0', digits);
  if (first == std::string::npos) first = s.size() - 1;
  s.erase(digits, first - digits);
}

}  // namespace

std::string FormatNumber(double x) {
  if (std::isnan(x)) throw WriteError("json: unsupported value: NaN");
  if (std::isinf(x)) throw WriteError(x > 0 ? "json: unsupported value: +Inf" : "json: unsupported value: -Inf");
  double a = std::fabs(x);
  bool exponent = a != 0 && (a < 1e-6 || a >= 1e21);
  char buf[64];
  auto res =
      std::to_chars(buf, buf + sizeof buf, x, exponent ? std::chars_format::scientific : std::chars_format::fixed);
  std::string s(buf, res.ptr);
  if (exponent) TrimExponent(s);
  return s;
}

}  // namespace json
