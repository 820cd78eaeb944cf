// The workbook writer read back by an independent reader.
#include "workbook/writer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "data_api/read_xlsx.hpp"
#include "setting/tempdir.hpp"

namespace {

using Json = nlohmann::json;

struct Book {
  testing_support::TempDir dir;  // the run's own, removed with the book
  // Members are initialised in declaration order, so dir has to stay above path.
  std::filesystem::path path = dir.path() / "book.xlsx";
};

TEST(WorkbookWriter, TextsComeBackAsWritten) {
  Book book;
  auto writer = workbook::Writer::Create(book.path, "台账 1");
  ASSERT_TRUE(writer) << writer.error().message;
  // The length 8 keeps the NUL inside the last text; without it the string would end at "cut".
  const std::string texts[] = {" a&<>\"' ", "\tlead", "trail\n", "中文备件", "x]]>y", std::string("cut\0here", 8)};
  // WriteText and Close give a value that tests true on failure, while Create's result tests true
  // on success.
  for (std::uint16_t c = 0; c < std::size(texts); ++c) EXPECT_FALSE(writer->WriteText(0, c, texts[c]));
  EXPECT_FALSE(writer->WriteText(2, 1, "after a gap"));
  // Columns count from 0, so 25 is Z, 26 is AA and 27 is AB; with row 2 as the third row, the
  // range ends at AB3.
  EXPECT_FALSE(writer->WriteText(2, 27, "AB"));
  ASSERT_FALSE(writer->Close());
  const auto read = restful_test::ReadWorkbook(book.path);
  ASSERT_TRUE(read.is_object());
  EXPECT_EQ(read["sheets"], Json({"台账 1"}));
  EXPECT_EQ(read["dimension"], "A1:AB3");
  // Each row is padded to the full width, columns 0 to 27, and the unwritten row 1 comes back as
  // 28 nulls.
  Json gap(28, nullptr);
  gap[1] = "after a gap";
  gap[27] = "AB";
  Json first(28, nullptr);
  for (std::size_t c = 0; c < 5; ++c) first[c] = texts[c];
  first[5] = "cut_x0000_here";  // the reader gives the _xHHHH_ form of an inline text back as it is
  EXPECT_EQ(read["rows"], Json({first, Json(28, nullptr), gap}));
}

// The sheet gives the range of its cells (readers size the sheet by it) without holding them first.
TEST(WorkbookWriter, TheSheetGivesTheRangeOfItsCells) {
  struct Case {
    std::vector<std::pair<std::uint32_t, std::uint16_t>> cells;
    const char* range;
  };
  // The range is the box around the cells, and its corners need not be written: rows 1 to 3 and
  // columns 0 to 5 give A2:F4, though A2 is empty.
  const Case cases[] = {
      {{}, "A1:A1"},  // as openpyxl gives "A1" back
      {{{4, 3}}, "D5:D5"},
      {{{1, 5}, {3, 0}, {3, 2}}, "A2:F4"},
      {{{0, 0}, {9, 16383}}, "A1:XFD10"},
  };
  for (const auto& c : cases) {
    Book book;
    auto writer = workbook::Writer::Create(book.path, "Sheet1");
    ASSERT_TRUE(writer);
    for (const auto& [row, col] : c.cells) ASSERT_FALSE(writer->WriteText(row, col, "v"));
    ASSERT_FALSE(writer->Close());
    auto read = restful_test::ReadWorkbook(book.path);
    EXPECT_EQ(read["dimension"], c.range);
    // Only the A2:F4 case has three cells. Its rows still start at sheet row 1, hence the leading
    // row of nulls.
    if (c.cells.size() != 3) continue;
    EXPECT_EQ(read["rows"], Json::parse(R"([[null,null,null,null,null,null],[null,null,null,null,null,"v"],
                                            [null,null,null,null,null,null],["v",null,"v",null,null,null]])"));
  }
}

// Cells must come in strictly rising order, by row and then by column. A refused cell leaves
// nothing in the sheet and the writer still takes later ones, as the rows read back show.
TEST(WorkbookWriter, RefusesCellsOutOfOrderAndBadSheetNames) {
  Book book;
  auto writer = workbook::Writer::Create(book.path, "Sheet1");
  ASSERT_TRUE(writer);
  EXPECT_FALSE(writer->WriteText(1, 2, "a"));
  EXPECT_TRUE(writer->WriteText(1, 2, "same cell"));
  EXPECT_TRUE(writer->WriteText(1, 1, "column back"));
  EXPECT_TRUE(writer->WriteText(0, 5, "row back"));
  EXPECT_FALSE(writer->WriteText(2, 0, "next row"));
  EXPECT_FALSE(writer->Close());
  EXPECT_EQ(restful_test::ReadWorkbook(book.path)["rows"],
            Json::parse(R"([[null,null,null],[null,null,"a"],["next row",null,null]])"));
  // The last name has 32 characters, one over Excel's limit of 31.
  for (const char* name : {"", "a/b", "[x]", "'quoted'", "0123456789012345678901234567890x"})
    EXPECT_FALSE(workbook::Writer::Create(book.path, name)) << name;
}

}  // namespace
