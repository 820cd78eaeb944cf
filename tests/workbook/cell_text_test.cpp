// Texts made fit for a cell.
#include "workbook/cell_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kEmoji = "\xF0\x9F\x90\x84";  // U+1F404, two UTF-16 units
const std::string kFffd = "\xEF\xBF\xBD";

// An underscore that would open an _xHHHH_ form is itself written as _x005F_, so that readers give
// the literal text back. In "_x0041_x0042_" the middle underscore closes one form and opens the
// next, so it is escaped too. In "_x0041" before a control, the underscore that opens the
// control's own escape would complete the literal, so the first one is escaped.
TEST(WorkbookCellText, WritesEveryTextInAFormXmlCarriesAndReadersGiveBack) {
  struct Case {
    const char* what;
    // For bytes that are not UTF-8, want has one U+FFFD for each byte that cannot begin or
    // continue a character, so ED A0 80 gives three. E4 B8, a valid beginning cut short, gives one
    // for both bytes.
    std::string text, want;
  } cases[] = {
      {"plain", "pump 12 <&>", "pump 12 <&>"},
      {"names with _", "purchase_date_x", "purchase_date_x"},
      {"tab and line feed stay", "a\tb\nc", "a\tb\nc"},
      {"controls", std::string("\x01\r\x1F\x00z", 5), "_x0001__x000D__x001F__x0000_z"},
      {"U+FFFE and U+FFFF", "a\xEF\xBF\xBE\xEF\xBF\xBF", "a_xFFFE__xFFFF_"},
      {"U+FFFD and U+FFFC stay", kFffd + "\xEF\xBF\xBC", kFffd + "\xEF\xBF\xBC"},
      {"a BIT(8) 0x81", "\x81", kFffd},
      {"FF FE", "\xFF\xFE", kFffd + kFffd},
      {"a surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"overlong",
       "\xC0\xAF"
       "a",
       kFffd + kFffd + "a"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {"cut short",
       "\xE4\xB8"
       "a\xF0\x9F\x90",
       kFffd + "a" + kFffd},
      {"literal escapes", "_x000D_ _x005F_ a_x0009_b", "_x005F_x000D_ _x005F_x005F_ a_x005F_x0009_b"},
      {"lower case hex", "_x00ff_", "_x005F_x00ff_"},
      {"chained", "_x0041_x0042_", "_x005F_x0041_x005F_x0042_"},
      {"before a written control", "_x0041\x01", "_x005F_x0041_x0001_"},
      {"not an escape", "_x004_ _X0041_ _x0041 _xG041_", "_x004_ _X0041_ _x0041 _xG041_"},
      {"after a written control", "\x01x0041_", "_x0001_x0041_"},
      {"chinese and emoji", "挤奶厅" + kEmoji, "挤奶厅" + kEmoji},
  };
  for (const auto& c : cases) {
    std::string scratch;
    EXPECT_EQ(workbook::CellText(c.text, scratch), c.want) << c.what;
  }
}

// The bound is 32767 units, and an emoji takes two. After 32766 x only one unit is left, so the
// emoji goes as a whole and 32766 units remain; after 32765 x it just fits. Of 20000 emoji 16383
// stay, which is 32766 units.
TEST(WorkbookCellText, CutsAtTheBoundInUtf16UnitsNeverInsideAPair) {
  struct Case {
    const char* what;
    std::string text, want;
    // The length of the whole text before any cut. A control counts as one unit although it is
    // written as seven characters, and an invalid byte as one, like its replacement.
    std::size_t units;
  } cases[] = {
      {"32767 x", std::string(32767, 'x'), std::string(32767, 'x'), 32767},
      {"32768 x", std::string(32768, 'x'), std::string(32767, 'x'), 32768},
      {"32766 x then an emoji", std::string(32766, 'x') + kEmoji, std::string(32766, 'x'), 32768},
      {"32765 x then an emoji", std::string(32765, 'x') + kEmoji, std::string(32765, 'x') + kEmoji, 32767},
      {"20000 emoji", Repeat(kEmoji, 20000), Repeat(kEmoji, 16383), 40000},
      {"33000 three-byte characters", Repeat("备", 33000), Repeat("备", 32767), 33000},
      {"32767 controls", std::string(32767, '\x02'), Repeat("_x0002_", 32767), 32767},
      {"bytes that are not UTF-8", std::string(40000, '\xFF'), Repeat(kFffd, 32767), 40000},
  };
  for (const auto& c : cases) {
    std::string scratch;
    EXPECT_EQ(workbook::CellText(c.text, scratch), c.want) << c.what;
    EXPECT_EQ(workbook::CellUnits(c.text), c.units) << c.what;
  }
  std::string scratch;
  EXPECT_EQ(workbook::CellText("abcdef", scratch, 3), "abc");
  // Two emoji are four units and the bound is three, so one stays. The argument is a temporary
  // that the result may point into, so the comparison has to happen within this expression.
  EXPECT_EQ(workbook::CellText(kEmoji + kEmoji, scratch, 3), kEmoji);
}

TEST(WorkbookCellText, GivesAnUnchangedTextBackWithoutCopying) {
  const std::string text = "pump_1 <a> & b";
  std::string scratch = "old";
  const auto fit = workbook::CellText(text, scratch);
  // Comparing addresses and not contents shows that the result is a view of text itself; an equal
  // copy held in scratch would fail here. The caller must therefore keep text alive as long as the
  // result.
  EXPECT_EQ(fit.data(), text.data());
  EXPECT_EQ(fit.size(), text.size());
}

}  // namespace
