#pragma once
// A reader of xlsx workbooks: sheet names, and the rows of a sheet streamed in sheet order as
// cell texts. The shared strings and cell styles are held; a sheet never is, only its current row.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data_api/xlsxread/archive.hpp"
#include "data_api/xlsxread/row.hpp"
#include "data_api/xlsxread/shared_strings.hpp"
#include "e/result.hpp"

namespace data_api::xlsxread {

// Uncompressed bytes read from one workbook at most, over all its parts.
inline constexpr std::uint64_t kMaxUncompressed = 256ull << 20;

// Bytes of cell text one read of a sheet hands out by default.
inline constexpr std::uint64_t kDefaultSheetText = 64ull << 20;

struct SheetLimits {
  std::uint64_t max_rows = 0;                  // rows handed out; the rest are only counted
  std::uint64_t max_text = kDefaultSheetText;  // bytes of cell text over the rows handed out
};

// Rows the sheet held beyond the limit of ReadSheet (counted, not read).
struct SheetEnd {
  std::uint64_t rows_past_limit = 0;
};

class Workbook {
 public:
  static e::Result<Workbook> Open(const std::filesystem::path& path, std::uint64_t budget = kMaxUncompressed);

  const std::vector<std::string>& SheetNames() const { return names_; }
  bool HasSheet(const std::string& name) const { return sheets_.count(name) > 0; }

  // Hands the first max_rows rows of the sheet to on_row in order (a row number skipped in the
  // sheet is an empty row); rows past them are only counted. Cells: strings as they are, numbers
  // as their shortest decimal text, numbers with a date format as dates, booleans "TRUE" and
  // "FALSE", formulas their cached value; trailing empty cells are cut. A cell of more than
  // kMaxCellChars characters, or cells past max_text bytes in all, end the read with an error
  // before the row that holds them is handed out.
  e::Result<SheetEnd> ReadSheet(const std::string& name, const SheetLimits& limits,
                                const std::function<void(Row&&)>& on_row);

 private:
  explicit Workbook(Archive archive) : archive_(std::move(archive)) {}
  e::Status ReadParts();

  Archive archive_;
  std::vector<std::string> names_;
  std::map<std::string, std::string> sheets_;  // name -> entry
  SharedStrings shared_;
  std::vector<bool> date_styles_;  // cell style index -> shows a date
  bool date1904_ = false;
};

}  // namespace data_api::xlsxread
