/*
 * Renders a converted value as text by visiting its variant with one overload per alternative.
 * Doubles go through FloatText, and date-times through DateTimeText, which appends the zone text
 * for that local time.
 */
#include "data_api/default_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "json/time.hpp"

namespace data_api {
namespace {

// The number is written in scientific form first, only to learn its exponent: 1234567 has exponent
// 6 and stays "1.234567e+06", while 123456 has exponent 5 and is written again as "123456".
std::string FloatText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  char buf[64];
  auto sci = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr;
  std::string_view s(buf, sci - buf);
  const int exp = std::atoi(std::string(s.substr(s.find('e') + 1)).c_str());
  // The view s points into buf, so it must be copied out before the second to_chars overwrites the
  // buffer.
  if (exp < -4 || exp >= 6) return std::string(s);
  auto fixed = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed).ptr;
  return std::string(buf, fixed);
}

// The zone's offset and abbreviation at that local time.
std::string ZoneText(const db_driver::LocalDateTime& t) {
  const std::tm local = json::LocalTmOf(t);
  const long off = local.tm_gmtoff;
  // The sign is printed separately, so hours and minutes come from the absolute offset: -12600
  // seconds gives "-0330".
  const long a = off < 0 ? -off : off;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%c%02ld%02ld %s", off < 0 ? '-' : '+', a / 3600, a % 3600 / 60,
                local.tm_zone ? local.tm_zone : "");
  return buf;
}

std::string DateTimeText(const db_driver::LocalDateTime& t) {
  char buf[96];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                        t.second);
  std::string out(buf, n);
  if (t.microsecond != 0) {
    std::snprintf(buf, sizeof buf, ".%06d", t.microsecond);
    std::string frac(buf);
    while (frac.back() == '0') frac.pop_back();
    out += frac;
  }
  return out + " " + ZoneText(t);
}

}  // namespace

std::string DefaultText(const Value& v) {
  struct Visit {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(std::int64_t x) const { return std::to_string(x); }
    std::string operator()(std::uint64_t x) const { return std::to_string(x); }
    std::string operator()(double x) const { return FloatText(x); }
    std::string operator()(bool x) const { return x ? "true" : "false"; }
    std::string operator()(const std::string& x) const { return x; }
    std::string operator()(const db_driver::LocalDateTime& t) const { return DateTimeText(t); }
  };
  return std::visit(Visit{}, v);
}

}  // namespace data_api
