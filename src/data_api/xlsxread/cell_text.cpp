/*
 * Turns the raw strings of cells into display text and converts between cell references and column
 * numbers. NumberText and SerialDateText both parse through ParseNumber, which takes a string only
 * as a whole. On a refusal the first gives back the raw text and the second nullopt, so a caller
 * can fall back from date to number to raw text.
 */
#include "data_api/xlsxread/cell_text.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "json/number.hpp"

namespace data_api::xlsxread {
namespace {

std::optional<double> ParseNumber(std::string_view raw) {
  if (raw.empty() || raw.size() > 64) return std::nullopt;
  std::string text(raw);
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // Trailing characters, as in "12x", leave end short of the text, and an overflow such as "1e999"
  // gives infinity; neither counts as a number.
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

char Lower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

}  // namespace

std::optional<int> ColumnIndex(std::string_view ref) {
  long col = 0;
  std::size_t i = 0;
  for (; i < ref.size() && i < 4; ++i) {
    char ch = ref[i];
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (ch < 'A' || ch > 'Z') break;
    col = col * 26 + (ch - 'A' + 1);
  }
  // Letters count in base 26 with A as 1: "AB7" gives 1 * 26 + 2 = 28, so index 27. Four letters
  // make at least 18279, past kMaxColumns, so the loop need not look further.
  if (i == 0 || col > kMaxColumns) return std::nullopt;
  return static_cast<int>(col - 1);
}

std::string CellName(int column, long row) {
  std::string letters;
  // There is no zero digit, hence the c - 1: for column 27, c is 28, 27 % 26 gives B, and 27 / 26
  // leaves 1, which gives A.
  for (long c = static_cast<long>(column) + 1; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row);
}

std::size_t Utf16Units(std::string_view utf8) {
  std::size_t units = 0;
  for (unsigned char ch : utf8) {
    if ((ch & 0xC0) != 0x80) ++units;  // a character starts here
    if (ch >= 0xF0) ++units;           // four bytes: a surrogate pair
  }
  return units;
}

bool IsDateFormatId(int id) { return id >= 14 && id <= 22; }

bool IsDateFormatCode(std::string_view code) {
  bool quoted = false;
  int bracket = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    char ch = code[i];
    if (quoted) {
      quoted = ch != '"';
    } else if (ch == '"') {
      quoted = true;
    } else if (ch == '\\' || ch == '_' || ch == '*') {
      ++i;  // the next character is shown as it is
    } else if (ch == '[') {
      ++bracket;
    } else if (ch == ']') {
      if (bracket > 0) --bracket;
    } else if (bracket == 0) {
      // "[Red]0.00" is no date despite its d in brackets, while "[h]:mm" is one through its m.
      char c = Lower(ch);
      if (c == 'y' || c == 'm' || c == 'd') return true;
    }
  }
  return false;
}

std::string NumberText(std::string_view raw) {
  auto v = ParseNumber(raw);
  return v ? json::FormatNumber(*v) : std::string(raw);
}

std::optional<std::string> SerialDateText(std::string_view raw, bool date1904) {
  auto v = ParseNumber(raw);
  if (!v || *v < 0 || *v > 2958466) return std::nullopt;  // up to 9999-12-31
  auto days = static_cast<long>(std::floor(*v));
  auto seconds = std::llround((*v - static_cast<double>(days)) * 86400.0);
  // Rounding can reach a full day: 1.999999 gives 86400 seconds, which become day 2 at midnight.
  // The carry has to precede the choice of base below, which depends on days.
  if (seconds >= 86400) {
    ++days;
    seconds -= 86400;
  }
  using namespace std::chrono;
  // The 1900 system counts a 29 February 1900 that never was: serials from 60 on are one day late.
  sys_days base = date1904 ? sys_days(year{1904} / January / 1)
                           : (days < 60 ? sys_days(year{1899} / December / 31) : sys_days(year{1899} / December / 30));
  year_month_day ymd{base + std::chrono::days{days}};
  char buf[40];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                        static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  if (seconds > 0)
    std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), " %02lld:%02lld:%02lld", seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
  return std::string(buf);
}

}  // namespace data_api::xlsxread
