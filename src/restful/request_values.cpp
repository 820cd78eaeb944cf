/*
 * Reads request values out of a JSON body as text or as integers. Text finds the member and TextOf
 * renders it: a string comes back as it is, while other values go through NumbersAsDoubles and are
 * written as compact JSON. Integer parses that text, so the number 5 and the string "5" give the
 * same result. Missing or unusable input ends as an empty text or 0 rather than as an error.
 */
#include "restful/request_values.hpp"

#include <charconv>
#include <limits>
#include <system_error>

namespace restful {
namespace {

// Every number as a double, as a JSON decoder into untyped values keeps it.
nlohmann::json NumbersAsDoubles(const nlohmann::json& v) {
  // Integers beyond 2^53 may lose their last digits here: 9007199254740993 becomes
  // 9007199254740992.
  if (v.is_number()) return nlohmann::json(v.get<double>());
  if (v.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : v) out.push_back(NumbersAsDoubles(e));
    return out;
  }
  if (v.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = NumbersAsDoubles(it.value());
    return out;
  }
  return v;
}

// Shortest round-trip form: fixed for 1e-6 <= |x| < 1e21, else exponent form with at least
// one exponent digit (1e+21, 1e-7).
void AppendDouble(std::string& out, double x) {
  char buf[64];
  // The scientific form supplies the shortest digits and the exponent separately; the rest of the
  // function only places the decimal point.
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string sci(buf, r.ptr);
  double a = x < 0 ? -x : x;
  auto e = sci.find('e');
  std::string mant = sci.substr(0, e);
  int exp = std::stoi(sci.substr(e + 1));
  // Zero is excluded because it is below 1e-6 but must be written as "0".
  if (a != 0 && (a < 1e-6 || a >= 1e21)) {
    out += mant;
    out += 'e';
    out += exp < 0 ? '-' : '+';
    int ae = exp < 0 ? -exp : exp;
    if (ae < 10 && exp > 0) out += '0';
    out += std::to_string(ae);
    return;
  }
  bool neg = !mant.empty() && mant[0] == '-';
  std::string digits;
  for (char c : mant)
    if (c >= '0' && c <= '9') digits += c;
  std::string s;
  if (exp >= 0) {
    // With no more digits than integer places, zeros fill up: 1500 has digits "15" and exponent 3,
    // giving "15" + "00". Otherwise the point goes inside: "12325" with exponent 2 gives "123.25".
    if (static_cast<int>(digits.size()) <= exp + 1) {
      s = digits + std::string(exp + 1 - digits.size(), '0');
    } else {
      s = digits.substr(0, exp + 1) + "." + digits.substr(exp + 1);
    }
  } else {
    // For 0.0025 the digits are "25" and the exponent is -3, so two zeros follow the point.
    s = "0." + std::string(-exp - 1, '0') + digits;
  }
  if (neg) out += '-';
  out += s;
}

void AppendString(std::string& out, const std::string& s) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
      continue;
    }
    // These are the three UTF-8 bytes of U+2028 and U+2029. The length test keeps the lookahead
    // inside the string, and the extra step of 2 skips the bytes already handled.
    if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
      continue;
    }
    out += static_cast<char>(c);
  }
  out += '"';
}

// Recurses through arrays and objects without adding spaces. Members come out in key order, since
// the default nlohmann object is a sorted map.
void Write(std::string& out, const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        AppendString(out, it.key());
        out += ':';
        Write(out, it.value());
      }
      out += '}';
      return;
    }
    case nlohmann::json::value_t::array: {
      out += '[';
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (i) out += ',';
        Write(out, v[i]);
      }
      out += ']';
      return;
    }
    case nlohmann::json::value_t::string:
      AppendString(out, v.get_ref<const std::string&>());
      return;
    case nlohmann::json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      return;
    case nlohmann::json::value_t::number_float:
      AppendDouble(out, v.get<double>());
      return;
    case nlohmann::json::value_t::number_integer:
      out += std::to_string(v.get<std::int64_t>());
      return;
    case nlohmann::json::value_t::number_unsigned:
      out += std::to_string(v.get<std::uint64_t>());
      return;
    default:
      out += "null";
      return;
  }
}

}  // namespace

nlohmann::json ParseBody(std::string_view body) {
  // Malformed input gives a discarded value instead of an exception; it is not an object, so Has
  // answers false and Text an empty string.
  return nlohmann::json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
}

std::string TextOf(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  std::string out;
  Write(out, NumbersAsDoubles(value));
  return out;
}

bool Has(const nlohmann::json& body, std::string_view key) { return body.is_object() && body.find(key) != body.end(); }

std::string Text(const nlohmann::json& body, std::string_view key) {
  if (!body.is_object()) return "";
  auto it = body.find(key);
  // A member that is present but null gives the text "null", unlike a missing one, which gives an
  // empty text.
  return it == body.end() ? std::string() : TextOf(*it);
}

std::int64_t ParseInteger(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // from_chars accepts a minus sign itself, so without this test "+-5" would be read as -5.
    if (!text.empty() && text.front() == '-') return 0;
  }
  std::int64_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v, 10);
  // The whole text must be used up and fit 64 bits: "12x", "1.5" and an overflowing number all
  // give 0.
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return 0;
  return v;
}

// A result of 0 does not tell a real zero from a missing or malformed member; use Has or Text
// where that matters.
std::int64_t Integer(const nlohmann::json& body, std::string_view key) { return ParseInteger(Text(body, key)); }

}  // namespace restful
