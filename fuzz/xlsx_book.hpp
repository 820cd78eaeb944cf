#pragma once
// The workbook targets' common part: writing a small archive of named entries, and reading every
// sheet of a workbook while checking what the reader promises of its rows.
#include <minizip/zip.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "check.hpp"
#include "data_api/xlsxread/cell_text.hpp"
#include "data_api/xlsxread/workbook.hpp"

namespace fuzz {

// Uncompressed bytes one input may inflate to, rows and bytes of cell text read per sheet.
inline constexpr std::uint64_t kBookBudget = 4 << 20;
inline constexpr std::uint64_t kBookRows = 200;
inline constexpr std::uint64_t kBookText = 1 << 20;

inline void WriteZip(const std::filesystem::path& path,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) std::abort();
  for (const auto& [name, bytes] : entries) {
    zip_fileinfo info{};
    if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0) != ZIP_OK ||
        zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK ||
        zipCloseFileInZip(zip) != ZIP_OK)
      std::abort();
  }
  if (zipClose(zip, nullptr) != ZIP_OK) std::abort();
}

// Reads every sheet: the names are distinct and each is there; each read hands at most
// kBookRows rows, none with a trailing empty cell or beyond the sheet's columns, no cell beyond
// the cell limit and no more than kBookText bytes of text in all.
inline void ReadEverySheet(data_api::xlsxread::Workbook& book) {
  const auto& names = book.SheetNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    FUZZ_CHECK(book.HasSheet(names[i]));
    for (std::size_t j = 0; j < i; ++j) FUZZ_CHECK(names[j] != names[i]);
    std::uint64_t rows = 0;
    std::uint64_t text = 0;
    auto end = book.ReadSheet(names[i], {kBookRows, kBookText}, [&](data_api::xlsxread::Row&& row) {
      ++rows;
      FUZZ_CHECK(row.size() <= static_cast<std::size_t>(data_api::xlsxread::kMaxColumns));
      FUZZ_CHECK(row.empty() || !row[row.size() - 1].empty());
      for (std::size_t c = 0; c < row.size(); ++c) {
        FUZZ_CHECK(data_api::xlsxread::Utf16Units(row[c]) <= data_api::xlsxread::kMaxCellChars);
        text += row[c].size();
      }
    });
    FUZZ_CHECK(text <= kBookText);
    FUZZ_CHECK(rows <= kBookRows);
    if (end) FUZZ_CHECK(end->rows_past_limit == 0 || rows == kBookRows);
  }
}

}  // namespace fuzz
