#pragma once
// A saved workbook read back from its zip parts: sheet names in order, the table of shared strings,
// and per sheet the cell texts, the merged ranges and which cells carry a centred style.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace indicator_test {

struct SheetXml {
  std::map<std::string, std::string> cells;  // "B3" -> text or number as written; blank cells ""
  std::set<std::string> merges;              // "A3:A10"
  std::set<std::string> centred;             // cells whose style centres both ways
  std::map<int, double> widths;              // column (A is 1) -> width set for it
};

struct BookXml {
  std::vector<std::string> names;
  std::vector<std::string> strings;         // the shared strings, in their order
  std::vector<int> string_uses;             // for each of them, the cells that name it
  std::size_t count = 0, unique_count = 0;  // as the table gives them
  std::vector<SheetXml> sheets;
};

// Throws when the file is not a readable workbook.
BookXml ReadBookXml(const std::filesystem::path& path);

// Whether each shared string names a cell and the table's counts are those of the cells.
testing::AssertionResult SharedStringsMatchCells(const BookXml& book);

}  // namespace indicator_test
