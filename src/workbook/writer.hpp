#pragma once
// A workbook written row by row in constant memory: rows must be written in ascending order,
// each row's data goes to disk once the next row starts, and the file is complete on Close.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "e/result.hpp"

struct lxw_workbook;
struct lxw_worksheet;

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

  // A text cell (row and column from 0). Texts beyond a cell's 32767 characters are cut there.
  e::Status WriteText(std::uint32_t row, std::uint16_t col, std::string_view text);
  // Writes the file; the writer is finished afterwards.
  e::Status Close();

 private:
  Writer(lxw_workbook* book, lxw_worksheet* sheet) : book_(book), sheet_(sheet) {}
  lxw_workbook* book_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
};

}  // namespace workbook
