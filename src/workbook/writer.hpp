#pragma once
// A one-sheet workbook written row by row in constant memory: cells must be written in ascending
// order (rows, then columns within a row), the sheet's XML is deflated into the file as it
// grows, and the file is complete on Close.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "e/result.hpp"

namespace workbook {

class Writer {
 public:
  // A workbook with one sheet of the given name, to be written to path.
  static e::Result<Writer> Create(const std::filesystem::path& path, const std::string& sheet_name);

  Writer(Writer&& other) noexcept;
  Writer& operator=(Writer&& other) noexcept;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer();

  // A text cell (row and column from 0) within the sheet's SheetLimits (sheet_limits.hpp). The
  // text is written as CellText (cell_text.hpp) makes it: valid UTF-8, cut at a cell's 32767
  // UTF-16 units. An empty text writes no cell.
  e::Status WriteText(std::uint32_t row, std::uint16_t col, std::string_view text);
  // Writes the rest of the file; the writer is finished afterwards.
  e::Status Close();

 private:
  struct Book;
  explicit Writer(std::unique_ptr<Book> book);
  std::unique_ptr<Book> book_;
};

}  // namespace workbook
