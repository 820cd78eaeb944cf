#include "workbook/cell_text.hpp"

#include <array>

namespace workbook {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Bytes that may need more than a copy: every byte from 0x80, the controls but tab and line feed,
// and "_".
constexpr std::array<bool, 256> kNotice = [] {
  std::array<bool, 256> n{};
  for (int b = 0; b < 0x20; ++b) n[b] = true;
  n['\t'] = false;
  n['\n'] = false;
  n['_'] = true;
  for (int b = 0x80; b < 0x100; ++b) n[b] = true;
  return n;
}();

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Whether "_" at `at` starts _xHHHH_ as a reader sees the written text: the "_" after the digits
// is in the text, or starts the _xHHHH_ of a character written so.
bool StartsEscapeForm(std::string_view text, std::size_t at) {
  if (at + 6 >= text.size() || text[at + 1] != 'x') return false;
  for (std::size_t k = at + 2; k < at + 6; ++k)
    if (!IsHex(text[k])) return false;
  return text[at + 6] == '_' || XmlForbidden(NextChar(text, at + 6).code);
}

// Whether the text is copied as it is: valid UTF-8 without a character XML cannot carry or a
// literal _xHHHH_, within the bound (a text has no more UTF-16 units than bytes).
bool Unchanged(std::string_view text, std::size_t max_units) {
  if (text.size() > max_units) return false;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (!kNotice[b]) {
      ++i;
      continue;
    }
    if (b == '_' && !StartsEscapeForm(text, i)) {
      ++i;
      continue;
    }
    if (b < 0x80) return false;
    const auto c = NextChar(text, i);
    if (!c.valid || XmlForbidden(c.code)) return false;
    i += c.size;
  }
  return true;
}

void AppendEscapeForm(std::string& out, char32_t code) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char form[] = {
      '_', 'x', kHex[(code >> 12) & 0xF], kHex[(code >> 8) & 0xF], kHex[(code >> 4) & 0xF], kHex[code & 0xF], '_'};
  out.append(form, sizeof form);
}

}  // namespace

Utf8Char NextChar(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t more = 0;
  unsigned char low = 0x80, high = 0xBF;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // no overlong form
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return {0xFFFD, 1, false};
  }
  std::size_t size = 1;
  for (; more > 0; --more, ++size) {
    if (at + size >= text.size()) return {0xFFFD, size, false};
    const auto b = static_cast<unsigned char>(text[at + size]);
    if (b < low || b > high) return {0xFFFD, size, false};
    code = (code << 6) | (b & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {code, size, true};
}

bool XmlForbidden(char32_t code) {
  return (code < 0x20 && code != '\t' && code != '\n') || code == 0xFFFE || code == 0xFFFF;
}

std::size_t CellUnits(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = NextChar(text, i);
    units += c.code >= 0x10000 ? 2 : 1;
    i += c.size;
  }
  return units;
}

std::string_view CellText(std::string_view text, std::string& scratch, std::size_t max_units) {
  if (Unchanged(text, max_units)) return text;
  scratch.clear();
  std::size_t units = 0;
  std::size_t run = 0;  // the start of the bytes copied as they are
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = NextChar(text, i);
    const std::size_t width = c.code >= 0x10000 ? 2 : 1;
    if (units + width > max_units) break;
    units += width;
    const bool forbidden = XmlForbidden(c.code);
    const bool literal = c.code == '_' && StartsEscapeForm(text, i);
    if (c.valid && !forbidden && !literal) {
      i += c.size;
      continue;
    }
    scratch.append(text.data() + run, i - run);
    if (!c.valid)
      scratch += kReplacement;
    else
      AppendEscapeForm(scratch, forbidden ? c.code : U'_');
    i += c.size;
    run = i;
  }
  scratch.append(text.data() + run, i - run);
  return scratch;
}

}  // namespace workbook
