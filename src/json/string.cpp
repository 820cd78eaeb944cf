#include "json/string.hpp"

#include "json/quote.hpp"

namespace json {

namespace {

constexpr char kHex[] = "0123456789abcdef";
// U+FFFD in UTF-8, put in place of malformed bytes.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsContinuation(unsigned char c, unsigned char lo = 0x80, unsigned char hi = 0xBF) { return c >= lo && c <= hi; }

std::string_view UnicodeEscape(std::uint32_t cp, char (&scratch)[6]) {
  scratch[0] = '\\';
  scratch[1] = 'u';
  for (int i = 0; i < 4; ++i) scratch[2 + i] = kHex[(cp >> (12 - 4 * i)) & 0xF];
  return {scratch, 6};
}

std::string_view AsciiEscape(unsigned char c, char (&scratch)[6]) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:  // other control characters, '<', '>', '&'
      return UnicodeEscape(c, scratch);
  }
}

}  // namespace

int SequenceLength(const char* p, const char* end) {
  auto c = static_cast<unsigned char>(*p);
  int need;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    // The narrowed second-byte ranges shut out overlong forms (E0, F0), surrogates (ED) and code
    // points above U+10FFFF (F4).
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    // Stray continuation bytes, C0, C1 and F5 upwards cannot start a sequence, so one byte is
    // given up.
    return -1;
  }
  for (int k = 1; k <= need; ++k) {
    // The k bytes before the break were good so far and count as one bad piece: E2 82 followed by
    // 'A' gives -2, and 'A' is read afresh.
    if (end - p <= k) return -k;
    auto b = static_cast<unsigned char>(p[k]);
    if (k == 1 ? !IsContinuation(b, lo, hi) : !IsContinuation(b)) return -k;
  }
  return need + 1;
}

std::string_view Escape(const char* p, const char* end, int& consumed, char (&scratch)[6]) {
  const auto c = static_cast<unsigned char>(*p);
  if (c < 0x80) {
    consumed = 1;
    return AsciiEscape(c, scratch);
  }
  const int len = SequenceLength(p, end);
  if (len < 0) {
    consumed = -len;
    return kReplacement;
  }
  consumed = 3;  // U+2028 or U+2029
  return UnicodeEscape(p[2] == '\xA8' ? 0x2028 : 0x2029, scratch);
}

void AppendQuoted(std::string& out, std::string_view text) {
  // Enough for text without escapes; longer output makes the string grow as usual.
  out.reserve(out.size() + text.size() + 2);
  QuoteTo(out, text);
}

std::string Quote(std::string_view text) {
  std::string out;
  AppendQuoted(out, text);
  return out;
}

}  // namespace json
