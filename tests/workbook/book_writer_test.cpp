// The whole-book writer: cells in any order, the last one at a cell standing; one shared string
// per text that a cell holds; what a workbook cannot hold refused, leaving no trace.
#include "workbook/book_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "indicator/xlsx_xml.hpp"
#include "setting/tempdir.hpp"

namespace {

using indicator_test::ReadBookXml;
using workbook::CellStyle;

std::string Repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Each control is written as seven characters, and 7 * 32767 = 229 369. The text fits a cell all
// the same, as its length counts before escaping.
const std::string kLongWritten = Repeat("_x0001_", 32767);  // 32767 controls as written

// The long text named, so that a failure prints no 229 369 characters.
std::string Marked(const std::string& value) { return value == kLongWritten ? "<32767 controls>" : value; }

// The map comes by value, so the marking changes a copy and leaves what was read from the book as
// it is.
std::map<std::string, std::string> Marked(std::map<std::string, std::string> cells) {
  for (auto& [ref, value] : cells) value = Marked(value);
  return cells;
}

std::vector<std::string> Marked(std::vector<std::string> values) {
  for (auto& value : values) value = Marked(value);
  return values;
}

TEST(BookWriter, WritesTheLastCellOfEachPlaceAndEachTextOnce) {
  testing_support::TempDir dir;
  workbook::BookWriter book;
  auto first = book.AddSheet("台账");
  auto second = book.AddSheet("Sheet 2");
  // Both sheets are added before either is written to, so the first pointer has to stay good
  // across a second AddSheet.
  ASSERT_TRUE(first && second);
  auto& s = **first;
  const std::string controls(32767, '\x01');  // 229 369 characters once written
  // A status is true when it carries an error, so EXPECT_FALSE means the call was accepted. Row
  // comes before column and both count from 0: (1, 1) is B2. Row 1 is written before row 0 on
  // purpose, as the order of calls must not matter.
  EXPECT_FALSE(s.WriteText(1, 1, "a", CellStyle::kCentred));
  EXPECT_FALSE(s.WriteNumber(0, 0, 1.5, CellStyle::kPlain));
  EXPECT_FALSE(s.WriteText(2, 2, "a", CellStyle::kPlain));
  EXPECT_FALSE(s.WriteText(0, 3, "gone", CellStyle::kCentred));
  EXPECT_FALSE(s.WriteNumber(0, 3, 7, CellStyle::kPlain));  // replaces the text and its style
  EXPECT_FALSE(s.WriteText(0, 5, "gone too", CellStyle::kPlain));
  EXPECT_FALSE(s.WriteBlank(0, 5, CellStyle::kPlain));  // no cell
  // A styled cell without text: G1 reads back as empty and centred, and adds no shared string.
  EXPECT_FALSE(s.WriteText(0, 6, "", CellStyle::kCentred));
  EXPECT_FALSE(s.WriteBlank(4, 4, CellStyle::kCentred));
  EXPECT_FALSE(s.WriteText(3, 0, controls, CellStyle::kPlain));
  // First row, last row, first column, last column, from 0: this is A6:B7.
  EXPECT_FALSE(s.Merge({5, 6, 0, 1}));
  // Columns 0 to 2 read back as 1 to 3. A width of 20 makes 20 * 7 + 5 = 145 pixels, and 145 / 7
  // cut down to whole 256ths is 5302 / 256 = 20.7109375.
  EXPECT_FALSE(s.SetWidth(0, 2, 20));
  // Below one character the padding shrinks in proportion: 0.5 * (7 + 5) = 6 pixels, and 6 / 7 cut
  // down to 256ths is 219 / 256 = 0.85546875.
  EXPECT_FALSE(s.SetWidth(4, 4, 0.5));
  EXPECT_FALSE((*second)->WriteText(0, 0, "b & <c>", CellStyle::kPlain));
  EXPECT_FALSE((*second)->WriteText(9, 0, " a", CellStyle::kPlain));
  EXPECT_FALSE((*second)->WriteNumber(9, 1, 1e300, CellStyle::kPlain));
  const auto path = dir.path() / "book.xlsx";
  ASSERT_FALSE(book.Save(path));

  const auto read = ReadBookXml(path);
  EXPECT_EQ(read.names, (std::vector<std::string>{"台账", "Sheet 2"}));
  ASSERT_EQ(read.sheets.size(), 2u);
  const auto& a = read.sheets[0];
  EXPECT_EQ(
      Marked(a.cells),
      (std::map<std::string, std::string>{
          {"A1", "1.5"}, {"D1", "7"}, {"G1", ""}, {"B2", "a"}, {"C3", "a"}, {"A4", "<32767 controls>"}, {"E5", ""}}));
  // D1 is absent because the plain number that replaced its centred text brought its own style.
  EXPECT_EQ(a.centred, (std::set<std::string>{"B2", "G1", "E5"}));
  EXPECT_EQ(a.merges, (std::set<std::string>{"A6:B7"}));
  // As spreadsheets store them: five pixels of padding to characters seven pixels wide.
  EXPECT_EQ(a.widths, (std::map<int, double>{{1, 20.7109375}, {2, 20.7109375}, {3, 20.7109375}, {5, 0.85546875}}));
  EXPECT_EQ(Marked(read.sheets[1].cells),
            (std::map<std::string, std::string>{{"A1", "b & <c>"}, {"A10", " a"}, {"B10", "1e+300"}}));
  // "a" stands in two cells but is listed once, and the overwritten "gone" and "gone too" are not
  // listed at all.
  EXPECT_EQ(Marked(read.strings), (std::vector<std::string>{"a", "<32767 controls>", "b & <c>", " a"}));
  EXPECT_TRUE(indicator_test::SharedStringsMatchCells(read));
}

// The error of a sheet not added; none when it was.
e::Status Refusal(const e::Result<workbook::BookSheet*>& added) { return added ? e::Status() : added.error(); }

TEST(BookWriter, RefusesWhatAWorkbookCannotHold) {
  testing_support::TempDir dir;
  workbook::BookWriter book;
  // Here true is the wanted result, a refusal; the same book must still take a sheet and be saved
  // afterwards.
  EXPECT_TRUE(book.Save(dir.path() / "none.xlsx")) << "a workbook without a sheet";
  auto added = book.AddSheet("Sheet1");
  ASSERT_TRUE(added);
  auto& s = **added;
  // The refusals below are measured against these: the merge A1:A2, and widths on columns 2 to 4.
  ASSERT_FALSE(s.Merge({0, 1, 0, 0}));
  ASSERT_FALSE(s.SetWidth(2, 4, 10));
  ASSERT_FALSE(s.WriteText(0, 0, "kept", CellStyle::kPlain));
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // The calls are stored and run only in the loop further down, in the map's sorted order and not
  // as listed. That is harmless only as long as each refusal leaves the book unchanged. The
  // lambdas capture by reference, so book, s and the two constants must outlive the map.
  const std::map<std::string, std::function<e::Status()>> refused = {
      {"a sheet named as one the book has, but for case", [&] { return Refusal(book.AddSheet("SHEET1")); }},
      {"a sheet without a name", [&] { return Refusal(book.AddSheet("")); }},
      {"a sheet name with /", [&] { return Refusal(book.AddSheet("a/b")); }},
      {"a row past the sheet", [&] { return s.WriteText(1048576, 0, "x", CellStyle::kPlain); }},
      {"a column past the sheet", [&] { return s.WriteNumber(0, 16384, 1, CellStyle::kPlain); }},
      {"a blank past the sheet", [&] { return s.WriteBlank(1048576, 0, CellStyle::kCentred); }},
      {"NaN", [&] { return s.WriteNumber(1, 1, nan, CellStyle::kPlain); }},
      {"infinity", [&] { return s.WriteNumber(1, 1, -inf, CellStyle::kPlain); }},
      {"a merge of one cell",
       [&] {
         return s.Merge({3, 3, 3, 3});
       }},
      {"a merge upside down",
       [&] {
         // The first row, 5, lies below the last, 3; the columns are in order, so the rows alone
         // must cause the refusal.
         return s.Merge({5, 3, 3, 4});
       }},
      {"a merge past the sheet",
       [&] {
         // A sheet has 16384 columns, so 16383 is the last index and 16384 lies just past it.
         return s.Merge({0, 1, 16383, 16384});
       }},
      {"a merge over another's corner",
       [&] {
         // This is A2:B3, which shares the cell A2 with the merge A1:A2.
         return s.Merge({1, 2, 0, 1});
       }},
      {"a merge around another",
       [&] {
         // This is A1:J10, which takes in the whole of A1:A2.
         return s.Merge({0, 9, 0, 9});
       }},
      {"widths over the last column of others", [&] { return s.SetWidth(4, 6, 10); }},
      {"widths over the first column of others", [&] { return s.SetWidth(0, 2, 10); }},
      {"widths around others", [&] { return s.SetWidth(1, 9, 10); }},
      {"columns backwards", [&] { return s.SetWidth(7, 6, 10); }},
      {"a negative width", [&] { return s.SetWidth(7, 7, -1); }},
      {"a width past 255", [&] { return s.SetWidth(7, 7, 255.5); }},
      {"a width that is no number", [&] { return s.SetWidth(7, 7, nan); }},
  };
  for (const auto& [what, call] : refused) EXPECT_TRUE(call()) << what;
  const auto path = dir.path() / "book.xlsx";
  ASSERT_FALSE(book.Save(path));
  const auto read = ReadBookXml(path);
  EXPECT_EQ(read.names, std::vector<std::string>{"Sheet1"});
  EXPECT_EQ(read.sheets.at(0).cells, (std::map<std::string, std::string>{{"A1", "kept"}}));
  EXPECT_EQ(read.sheets.at(0).merges, std::set<std::string>{"A1:A2"});
  // One entry for each of columns 2 to 4; the refused ranges, which partly covered free columns,
  // left none there.
  EXPECT_EQ(read.sheets.at(0).widths.size(), 3u);
  // Beside those, what is next to them is taken.
  EXPECT_FALSE(s.Merge({0, 1, 1, 1}));
  // Column 5 is the first free one after 2 to 4 and column 1 the last before them; 255 and 0 are
  // the outermost widths accepted.
  EXPECT_FALSE(s.SetWidth(5, 5, 255));
  EXPECT_FALSE(s.SetWidth(1, 1, 0));
}

}  // namespace
