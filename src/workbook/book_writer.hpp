#pragma once
// A workbook of several sheets (book_sheet.hpp) written in one go: the texts of its cells in one
// table of shared strings, each of them used by a cell.
#include <deque>
#include <filesystem>
#include <string>

#include "e/result.hpp"
#include "workbook/book_sheet.hpp"

namespace workbook {

class BookWriter {
 public:
  // A sheet at the end, named as a workbook takes it (sheet_name.hpp) and unlike the others. The
  // reference stays valid while the writer lives.
  e::Result<BookSheet*> AddSheet(const std::string& name);
  // Writes the workbook to path (created or truncated).
  e::Status Save(const std::filesystem::path& path) const;

 private:
  std::deque<BookSheet> sheets_;
};

}  // namespace workbook
