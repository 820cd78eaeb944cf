/*
 * Checks a sheet's name against the limits of spreadsheets and compares two names without regard
 * to ASCII case.
 */
#include "workbook/sheet_name.hpp"

#include <algorithm>

namespace workbook {
namespace {

constexpr std::size_t kMaxSheetNameChars = 31;

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool ValidSheetName(std::string_view name) {
  std::size_t chars = 0;
  // Counts the bytes that do not continue a UTF-8 character, so "é" (C3 A9) is one.
  for (char c : name) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  // Requiring chars > 0 first keeps front() and back() off an empty name.
  return chars > 0 && chars <= kMaxSheetNameChars && name.find_first_of("[]:*?/\\") == std::string_view::npos &&
         name.front() != '\'' && name.back() != '\'';
}

bool SameSheetName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace workbook
