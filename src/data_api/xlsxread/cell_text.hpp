#pragma once
// Cell references and the texts of cell values.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace data_api::xlsxread {

inline constexpr int kMaxColumns = 16384;
inline constexpr long kMaxRows = 1048576;
// Characters one cell holds at most, counted as UTF-16 code units (the format's own limit).
inline constexpr std::size_t kMaxCellChars = 32767;

// The 0-based column of a reference such as "B3"; nullopt when it names no column in range.
std::optional<int> ColumnIndex(std::string_view ref);

// The reference of a 0-based column and a 1-based row, such as "B3".
std::string CellName(int column, long row);

// The UTF-16 code units of UTF-8 text: one per character, two past U+FFFF.
std::size_t Utf16Units(std::string_view utf8);

// True for the number formats that show dates: built-in ids 14 to 22, and format codes that
// hold y, m or d outside quotes, escapes and brackets.
bool IsDateFormatId(int id);
bool IsDateFormatCode(std::string_view code);

// A number as its shortest decimal text ("1001", "1.5"); the raw text when it is no number.
std::string NumberText(std::string_view raw);
// A serial day number as "YYYY-MM-DD", with " HH:MM:SS" when it has a time part; nullopt when it
// is no date (not a number, negative or out of range).
std::optional<std::string> SerialDateText(std::string_view raw, bool date1904);

}  // namespace data_api::xlsxread
