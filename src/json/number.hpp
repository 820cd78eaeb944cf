#pragma once
// Numbers as JSON text.
#include <string>

namespace json {

// The shortest text that reads back as x: fixed notation for 1e-6 <= |x| < 1e21 (an integral
// value without a fraction, 3.0 gives "3"; beyond 2^53 the shortest digits padded with zeros,
// 2^63 gives "9223372036854776000"), else exponent form ("1e+21", "1.5e-7").
// Throws WriteError for NaN and infinities.
std::string FormatNumber(double x);

// Writes the text of FormatNumber(x) to buf, which has room for kNumberRoom bytes, and returns
// its end; throws as FormatNumber does.
inline constexpr int kNumberRoom = 64;
char* WriteNumber(char* buf, double x);

}  // namespace json
