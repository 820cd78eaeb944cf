/*
 * Holds the in-memory side of a workbook: database values become cell values, cells go into
 * sheets, and sheets get names a workbook accepts. Set and SetRow both pass through CheckCell
 * before they touch the cell map, so a refused value leaves the sheet as it was. AddSheet builds
 * on SheetName, and ColumnName supplies the letters for CheckCell's messages.
 */
#include "indicator/book.hpp"

#include <cstdio>

#include "workbook/cell_text.hpp"
#include "workbook/sheet_limits.hpp"

namespace indicator {

CellValue FromDatabase(const db_driver::Cell& cell) {
  struct Visit {
    CellValue operator()(std::monostate) const { return std::string(); }
    CellValue operator()(std::int64_t v) const { return v; }
    // CellValue has no unsigned alternative, so the number goes in as a double; above 2^53
    // neighbouring integers can become the same value.
    CellValue operator()(std::uint64_t v) const { return static_cast<double>(v); }
    CellValue operator()(double v) const { return v; }
    CellValue operator()(const std::string& v) const { return v; }
    CellValue operator()(const db_driver::LocalDateTime& t) const {
      char buf[96];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                    t.second);
      return std::string(buf);
    }
  };
  return std::visit(Visit{}, cell);
}

e::Status Sheet::Set(std::uint32_t row, std::uint16_t col, CellValue value) {
  if (auto err = CheckCell(row, col, value)) return err;
  cells_[{row, col}] = std::move(value);
  return std::nullopt;
}

e::Status Sheet::SetRow(std::uint32_t row, std::uint16_t col, const std::vector<CellValue>& values) {
  // The whole row is checked before the first cell is stored, which makes the write all or
  // nothing. The column is added up in 32 bits, so a row running past 65 535 is refused instead of
  // wrapping to column 0.
  for (std::size_t i = 0; i < values.size(); ++i)
    if (auto err = CheckCell(row, col + static_cast<std::uint32_t>(i), values[i])) return err;
  for (const auto& v : values) cells_[{row, col++}] = v;
  return std::nullopt;
}

e::Status CheckCell(std::uint32_t row, std::uint32_t col, const CellValue& value) {
  constexpr workbook::SheetLimits kSheet;
  if (row >= kSheet.rows || col >= kSheet.columns)
    return e::Error{"cell row " + std::to_string(row + 1) + " column " + std::to_string(col + 1) +
                    " lies outside the sheet"};
  const auto* text = std::get_if<std::string>(&value);
  if (!text) return std::nullopt;
  // The narrowing cast loses nothing, because col has already passed the column limit.
  const std::string cell = "cell " + ColumnName(static_cast<std::uint16_t>(col)) + std::to_string(row + 1);
  if (const auto units = workbook::CellUnits(*text); units > workbook::kMaxCellUnits)
    return e::Error{cell + ": a text of " + std::to_string(units) + " UTF-16 units, more than the " +
                    std::to_string(workbook::kMaxCellUnits) + " a cell holds"};
  return std::nullopt;
}

bool Book::Has(const std::string& name) const {
  for (const auto& sheet : sheets_)
    if (sheet.name() == name) return true;
  return false;
}

Sheet& Book::AddSheet(const std::string& name) {
  std::string fit = SheetName(name);
  for (int n = 2; Has(fit); ++n) {
    const std::string suffix = " (" + std::to_string(n) + ")";
    // The name is shortened before the suffix goes on: " (2)" takes 4 of the 31, leaving 27 bytes
    // of the name.
    fit = SheetName(name.substr(0, 31 - suffix.size())) + suffix;
  }
  return sheets_.emplace_back(fit);
}

std::string SheetName(const std::string& name) {
  constexpr std::size_t kMaxChars = 31;
  std::string out;
  std::size_t chars = 0;
  // chars counts decoded characters while i moves by bytes, so a three-byte character uses up one
  // of the 31.
  for (std::size_t i = 0; i < name.size() && chars++ < kMaxChars;) {
    const auto c = workbook::NextChar(name, i);
    const bool forbidden = c.code == ':' || c.code == '\\' || c.code == '/' || c.code == '?' || c.code == '*' ||
                           c.code == '[' || c.code == ']' || workbook::XmlForbidden(c.code);
    if (forbidden)
      out += '_';
    else if (!c.valid)
      out += "\xEF\xBF\xBD";
    else
      out.append(name, i, c.size);
    i += c.size;
  }
  return out.empty() ? "Sheet" : out;
}

std::string ColumnName(std::uint16_t col) {
  std::string out;
  // Letters run from 1 to 26 with no zero, hence the n - 1 in both places. Column 27 gives n = 28,
  // so "B", then n = 1, so "A" in front: "AB".
  for (unsigned n = col + 1u; n > 0; n = (n - 1) / 26) out.insert(out.begin(), static_cast<char>('A' + (n - 1) % 26));
  return out;
}

}  // namespace indicator
