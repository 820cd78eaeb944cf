#pragma once
// Texts as a workbook's cells hold them: UTF-8 made valid, the characters XML cannot carry in the
// _xHHHH_ form, the bound of a cell counted in UTF-16 units.
#include <cstddef>
#include <string>
#include <string_view>

namespace workbook {

// The most UTF-16 units a cell holds.
inline constexpr std::size_t kMaxCellUnits = 32767;

// One character of a UTF-8 text: its code point and its bytes. A byte sequence that is not UTF-8
// gives U+FFFD for each maximal part of it (so "ED A0 80" gives three), valid false.
struct Utf8Char {
  char32_t code = 0;
  std::size_t size = 1;
  bool valid = true;
};
Utf8Char NextChar(std::string_view text, std::size_t at);

// Whether XML 1.0 cannot carry the character, or, for the carriage return, would read it as a line
// feed: the controls other than tab and line feed, U+FFFE and U+FFFF.
bool XmlForbidden(char32_t code);

// The UTF-16 units of the text as a cell reads it, each U+FFFD that replaces bytes one unit.
std::size_t CellUnits(std::string_view text);

// The text as a cell's string is written, before the escapes of XML itself (&, <, >): bytes that are
// not UTF-8 become U+FFFD; the characters XmlForbidden names become _xHHHH_; the "_" that starts a
// literal _xHHHH_ becomes _x005F_, so a reader gives the literal back; and the text is cut before
// the character that would pass max_units UTF-16 units (a pair is never split). Returns the text
// itself when none of this changes it, else scratch, which holds the result.
std::string_view CellText(std::string_view text, std::string& scratch, std::size_t max_units = kMaxCellUnits);

}  // namespace workbook
