// The xlsx reader on workbooks written by libxlsxwriter, by openpyxl and by hand.
#include "data_api/xlsxread/workbook.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <xlsxwriter.h>

#include <cstdlib>
#include <fstream>

#include "data_api/xlsxread/cell_text.hpp"
#include "data_api/xlsxread/zip_parts.hpp"
#include "setting/tempdir.hpp"

namespace {

using data_api::xlsxread::Row;
using data_api::xlsxread::Workbook;
using Rows = std::vector<std::vector<std::string>>;

struct Sheet {
  Rows rows;
  // Takes rows_past_limit from a read that ended well; it stays 0 when the read failed.
  std::uint64_t past = 0;
};

// Opens the workbook anew on each call and gathers the texts of the rows handed over. Its
// expectations are not fatal: if Open fails the caller gets an empty Sheet, and if the read fails
// midway it gets the rows handed over until then, with the test already marked as failed.
Sheet Read(const std::filesystem::path& path, const std::string& sheet, std::uint64_t limit = 100) {
  auto book = Workbook::Open(path);
  EXPECT_TRUE(book) << (book ? "" : book.error().message);
  if (!book) return {};
  Sheet out;
  auto end = book->ReadSheet(sheet, {limit}, [&out](Row&& r) { out.rows.push_back(r.Texts()); });
  EXPECT_TRUE(end) << (end ? "" : end.error().message);
  if (end) out.past = end->rows_past_limit;
  return out;
}

class ReaderTest : public ::testing::Test {
 protected:
  std::filesystem::path Path(const std::string& name) const { return dir_.path() / name; }
  // The file name is fixed, so a second call in one test replaces the first workbook. Empty
  // arguments still give a full workbook, with empty style and shared string tables.
  std::filesystem::path HandMade(const std::string& rows, const std::string& styles = "",
                                 const std::string& shared = "", const std::string& pr = "") {
    auto path = Path("hand.xlsx");
    xlsxtest::WriteZip(path, xlsxtest::OneSheet(rows, styles, shared, pr));
    return path;
  }
  testing_support::TempDir dir_;
};

// Every kind of cell libxlsxwriter writes, with shared strings or (in constant memory) inline ones.
void WriteWithLibxlsxwriter(const std::filesystem::path& path, bool constant_memory) {
  lxw_workbook_options options{};
  // In constant memory mode the library writes each row out as soon as the next one starts, so the
  // cells below must be written in ascending row order.
  options.constant_memory = constant_memory ? LXW_TRUE : LXW_FALSE;
  lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
  lxw_worksheet* sheet = workbook_add_worksheet(book, "台账");
  workbook_add_worksheet(book, "Other");
  lxw_format* day = workbook_add_format(book);
  // Index 14 is a built-in date format, which the file refers to by number without a format code.
  // The stamp format below carries its own code, so both ways of recognising a date are covered.
  format_set_num_format_index(day, 14);
  lxw_format* stamp = workbook_add_format(book);
  format_set_num_format(stamp, "yyyy-mm-dd hh:mm:ss");
  lxw_format* money = workbook_add_format(book);
  // The d in [Red] stands inside brackets and must not make this a date format: 1.5 has to come
  // back as "1.5", not as a day in 1900.
  format_set_num_format(money, "[Red]#,##0.00");
  worksheet_write_string(sheet, 0, 0, "编号", nullptr);
  worksheet_write_string(sheet, 0, 1, "名称", nullptr);
  worksheet_write_number(sheet, 1, 0, 1001, nullptr);
  worksheet_write_string(sheet, 1, 1, "挤奶机 A", nullptr);
  worksheet_write_number(sheet, 1, 2, 1.5, money);
  lxw_datetime d{2021, 3, 5, 0, 0, 0};
  worksheet_write_datetime(sheet, 1, 3, &d, day);
  lxw_datetime t{2021, 3, 5, 14, 7, 9};
  worksheet_write_datetime(sheet, 1, 4, &t, stamp);
  worksheet_write_boolean(sheet, 1, 5, 1, nullptr);
  worksheet_write_boolean(sheet, 1, 6, 0, nullptr);
  // The library does not calculate formulas. The last argument is stored as the cached result, and
  // that is what the reader hands out for H2 and, as text, for I2.
  worksheet_write_formula_num(sheet, 1, 7, "=A2*2", nullptr, 2002);
  worksheet_write_formula_str(sheet, 1, 8, "=B2", nullptr, "挤奶机 A");
  worksheet_write_number(sheet, 4, 2, 7, nullptr);  // rows 3 and 4 left empty, A5 and B5 too
  // Closing is what writes the file. A failed ASSERT here leaves only this helper, so the test
  // goes on and then stops at its own check of Open.
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

TEST_F(ReaderTest, ReadsWhatLibxlsxwriterWrites) {
  // Both passes write to the same path and expect the same rows, so where the strings are stored
  // must make no difference to the reader.
  for (bool constant_memory : {false, true}) {
    SCOPED_TRACE(constant_memory ? "inline strings" : "shared strings");
    WriteWithLibxlsxwriter(Path("lxw.xlsx"), constant_memory);
    auto book = Workbook::Open(Path("lxw.xlsx"));
    ASSERT_TRUE(book);
    EXPECT_THAT(book->SheetNames(), ::testing::ElementsAre("台账", "Other"));
    auto sheet = Read(Path("lxw.xlsx"), "台账");
    // Gaps before a cell are filled with empty texts and skipped rows come as empty rows, but
    // nothing is padded at the end: the first row has two texts, the second nine.
    EXPECT_EQ(
        sheet.rows,
        (Rows{{"编号", "名称"},
              {"1001", "挤奶机 A", "1.5", "2021-03-05", "2021-03-05 14:07:09", "TRUE", "FALSE", "2002", "挤奶机 A"},
              {},
              {},
              {"", "", "7"}}));
  }
}

TEST_F(ReaderTest, ReadsWhatOpenpyxlWrites) {
  auto path = Path("openpyxl.xlsx");
  // SOURCE_ROOT is joined directly to "tests/", so it must end in a slash. The quotes keep paths
  // with spaces in one piece for the shell.
  std::string cmd = std::string("/usr/bin/python3 '") + SOURCE_ROOT + "tests/data_api/xlsxread/write_openpyxl.py' '" +
                    path.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "python3-openpyxl is part of scripts/deps.sh";
  auto book = Workbook::Open(path);
  ASSERT_TRUE(book) << book.error().message;
  EXPECT_THAT(book->SheetNames(), ::testing::ElementsAre("名单", "Second"));
  EXPECT_EQ(Read(path, "名单").rows, (Rows{{"编号", "名称", "数量", "日期", "时刻", "在用"},
                                           {"1001", "泵", "1.5", "2021-03-05", "2021-03-05 14:07:09", "TRUE"},
                                           {"1002", "", "-0.25", "2021-03-01", "", "FALSE"},
                                           {},
                                           {"", "", "7"}}));
  EXPECT_TRUE(Read(path, "Second").rows.empty());
}

TEST_F(ReaderTest, ReadsHandWrittenCellsOfEveryType) {
  // A cell's s attribute is a zero-based position in cellXfs, not a format id. s="1" leads to
  // format 164, whose date letters are all quoted, so 5 stays "5". s="2" leads to 165, a real date
  // code, so 44260.5 becomes noon on 2021-03-05. s="3" leads to the built-in date and time format
  // 22.
  const std::string styles =
      R"(<numFmts count="2"><numFmt numFmtId="164" formatCode="&quot;day&quot;\ 0"/>)"
      R"(<numFmt numFmtId="165" formatCode="d\-mmm\-yy"/></numFmts>)"
      R"(<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="22"/></cellXfs>)";
  // The runs of a rich string are joined, while the phonetic text in rPh is left out: the second
  // entry reads "rich text".
  const std::string shared = R"(<si><t>plain</t></si><si><r><t>rich </t></r><r><t>text</t></r>)"
                             R"(<rPh><t>ふりがな</t></rPh></si>)";
  auto path = HandMade(
      // Row and cell references left out count on from the previous ones.
      R"(<row><c t="s"><v>0</v></c><c t="s"><v>1</v></c><c t="inlineStr"><is><r><t>in</t></r><r><t>line</t></r></is></c></row>)"
      R"(<row r="3"><c r="B3" s="1"><v>5</v></c><c r="C3" s="2"><v>44260.5</v></c><c r="D3" s="3"><v>0.25</v></c></row>)"
      R"(<row r="4"><c r="A4" t="e"><v>#DIV/0!</v></c><c r="B4" t="str"><f>A1</f><v>cached</v></c>)"
      R"(<c r="C4"><v>1E-3</v></c><c r="D4"><v>12345678901</v></c><c r="F4" s="1"/></row>)",
      styles, shared);
  // Row 2 is absent from the XML and comes as an empty row. F4 has a style but no value, so row 4
  // ends after D4. The number 1E-3 is written out as 0.001, and the eleven digits of D4 are kept
  // without an exponent.
  EXPECT_EQ(Read(path, "Sheet1").rows, (Rows{{"plain", "rich text", "inline"},
                                             {},
                                             {"", "5", "2021-03-05 12:00:00", "1899-12-31 06:00:00"},
                                             {"#DIV/0!", "cached", "0.001", "12345678901"}}));
}

TEST_F(ReaderTest, The1904DateSystemShiftsDates) {
  // Day 0 is 1904-01-01 in this system, which lies 1462 days after the usual count: 42798 + 1462 =
  // 44260, the serial number of 2021-03-05.
  auto path = HandMade(R"(<row r="1"><c r="A1" s="1"><v>0</v></c><c r="B1" s="1"><v>42798</v></c></row>)",
                       R"(<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs>)", "",
                       R"(<workbookPr date1904="1"/>)");
  EXPECT_EQ(Read(path, "Sheet1").rows, (Rows{{"1904-01-01", "2021-03-05"}}));
}

TEST_F(ReaderTest, RowsPastTheLimitAreCountedNotRead) {
  std::string rows;
  // Writes only the even rows 2 to 10, with the values 1 to 5, so that gaps fall on both sides of
  // the limit.
  for (int r = 1; r <= 5; ++r)
    rows += "<row r=\"" + std::to_string(r * 2) + "\"><c r=\"A" + std::to_string(r * 2) + "\"><v>" + std::to_string(r) +
            "</v></c></row>";
  auto sheet = Read(HandMade(rows), "Sheet1", 3);
  // The limit counts sheet rows, not row elements: of rows 1 to 3 only row 2 has a cell, and the
  // gaps around it use up the other two places.
  EXPECT_EQ(sheet.rows, (Rows{{}, {"1"}, {}}));
  EXPECT_EQ(sheet.past, 7u);  // rows 4 to 10, the empty ones included
}

TEST_F(ReaderTest, RefusesWhatIsNoWorkbook) {
  std::ofstream(Path("text.xlsx")) << "name,qty\n";
  auto not_zip = Workbook::Open(Path("text.xlsx"));
  ASSERT_FALSE(not_zip);
  EXPECT_THAT(not_zip.error().message, ::testing::HasSubstr("not a workbook"));

  // A sound zip archive is not enough: without the workbook parts Open fails as well.
  xlsxtest::WriteZip(Path("other.zip"), {{"readme.txt", "hello"}});
  EXPECT_FALSE(Workbook::Open(Path("other.zip")));

  // The open A2 cell runs into the closing sheetData tag. Open still succeeds, because the fault
  // lies in the sheet's own XML and shows only when ReadSheet parses it.
  auto broken = HandMade(R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2">)");
  auto book = Workbook::Open(broken);
  ASSERT_TRUE(book);
  int seen = 0;
  auto end = book->ReadSheet("Sheet1", {100}, [&seen](Row&&) { ++seen; });
  ASSERT_FALSE(end);
  EXPECT_THAT(end.error().message, ::testing::HasSubstr("not a workbook"));
  // An unknown sheet name is an error, not an empty sheet.
  EXPECT_FALSE(book->ReadSheet("NoSuchSheet", {100}, [](Row&&) {}));
}

// The highest resident size of the process so far, which Linux gives in kilobytes. It never falls,
// so a difference of two calls shows only growth beyond the earlier peak.
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Sets the uncompressed size that the archive's directory declares for every entry.
void DeclareSize(const std::filesystem::path& path, std::uint32_t size) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // These four bytes open each entry's header in the zip central directory. The uncompressed size
  // is the 4-byte field at offset 24 from there, lowest byte first: 300 << 20 is 0x12C00000 and is
  // stored as 00 00 C0 12. The compressed data stay as they are.
  for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4)) {
    for (int i = 0; i < 4; ++i) bytes[at + 24 + static_cast<std::size_t>(i)] = static_cast<char>(size >> (8 * i));
  }
  // The length has not changed, so writing from the start replaces the whole file.
  f.seekp(0);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(ReaderTest, ASheetThatInflatesBeyondTheCapIsRefusedWithoutGrowing) {
  // 16 MiB of rows in a small archive, read under a budget of 1 MiB.
  std::string rows;
  const std::string row = R"(<row><c t="inlineStr"><is><t>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa</t></is></c></row>)";
  while (rows.size() < (16u << 20)) rows += row;
  xlsxtest::WriteZip(Path("bomb.xlsx"), xlsxtest::OneSheet(rows));
  rows = std::string();
  // The file itself is smaller than the budget, so only a check of the inflated size can refuse
  // it.
  ASSERT_LT(std::filesystem::file_size(Path("bomb.xlsx")), 1u << 20);
  long before = PeakKilobytes();
  auto book = Workbook::Open(Path("bomb.xlsx"), 1u << 20);
  ASSERT_TRUE(book);
  std::uint64_t seen = 0;
  // The row limit is set far above the number of rows, so that it cannot be what ends the read.
  auto end = book->ReadSheet("Sheet1", {100000000}, [&seen](Row&&) { ++seen; });
  ASSERT_FALSE(end);
  EXPECT_THAT(end.error().message, ::testing::HasSubstr("beyond its limit"));
  EXPECT_EQ(seen, 0u);  // refused from the size the archive declares, before inflating
  EXPECT_LT(PeakKilobytes() - before, 8 * 1024);

  // An archive that declares more than 256 MiB for its sheet, under the default cap.
  DeclareSize(Path("bomb.xlsx"), 300u << 20);
  // Here Open itself refuses, whereas the 1 MiB budget above was enforced only once the sheet was
  // read.
  auto declared = Workbook::Open(Path("bomb.xlsx"));
  ASSERT_FALSE(declared);
  EXPECT_THAT(declared.error().message, ::testing::HasSubstr("beyond its limit"));
}

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}
// The text goes into the XML unescaped, so it must hold no markup characters. Without an r
// attribute the cell takes the next column, which lets rows be put together by joining cells.
std::string InlineCell(const std::string& text) { return "<c t=\"inlineStr\"><is><t>" + text + "</t></is></c>"; }
// The index counts the si elements from 0.
std::string SharedCell(int index) { return "<c t=\"s\"><v>" + std::to_string(index) + "</v></c>"; }
std::string RowOf(const std::string& cells) { return "<row>" + cells + "</row>"; }

TEST_F(ReaderTest, CellsAndTheSheetsTextAreBounded) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600: two UTF-16 code units
  // Entry 0 is just at the cell limit, entry 1 is one character past it and entry 2 has 5 bytes.
  // Each case's workbook contains all three, so an entry that is too long matters only when a cell
  // refers to it.
  const std::string shared =
      "<si><t>" + Repeat("s", 32767) + "</t></si><si><t>" + Repeat("s", 32768) + "</t></si><si><t>abcde</t></si>";
  struct Case {
    const char* what;
    std::string rows;
    // Budget in bytes for the text of all cells read, whereas the limit of a single cell counts
    // UTF-16 code units.
    std::uint64_t max_text;
    // Rows that reach the callback before the read ends. The row in which a limit is passed is not
    // handed over, not even its earlier cells.
    std::size_t rows_handed;
    const char* error;  // "" when the read ends well
  };
  const std::uint64_t kAll = data_api::xlsxread::kDefaultSheetText;
  // Cell lengths are not byte counts: 32767 three-byte characters are 98301 bytes and pass, while
  // 16384 emoji make 32768 units and fail. The sheet budget does count bytes: 5 + 4 + 1 = 10 fits,
  // 5 + 4 + 2 = 11 fails at B2 after row 1 was handed over. A shared string is charged at each
  // reference, so 3 * 5 = 15 exceeds 14 at C1. The gap from A1 to XFD1 is free.
  const Case cases[] = {
      {"32767 characters", RowOf(InlineCell(Repeat("a", 32767))), kAll, 1, ""},
      {"32768 characters", RowOf(InlineCell("x")) + RowOf(InlineCell(Repeat("a", 32768))), kAll, 1,
       "cell A2 holds more than 32767 characters"},
      {"32767 three-byte characters", RowOf(InlineCell(Repeat("中", 32767))), kAll, 1, ""},
      {"16383 pairs and one", RowOf(InlineCell(Repeat(emoji, 16383) + "a")), kAll, 1, ""},
      {"16384 pairs", RowOf(InlineCell(Repeat(emoji, 16384))), kAll, 0, "cell A1 holds more than 32767 characters"},
      {"a long number", RowOf("<c r=\"C1\"><v>" + Repeat("1", 32768) + "</v></c>"), kAll, 0,
       "cell C1 holds more than 32767 characters"},
      {"a shared string at the limit", RowOf(SharedCell(0)), kAll, 1, ""},
      {"a shared string past the limit", RowOf(SharedCell(2) + SharedCell(1)), kAll, 0,
       "cell B1 holds more than 32767 characters"},
      {"the text at its limit", RowOf(InlineCell("12345")) + RowOf(InlineCell("6789") + InlineCell("0")), 10, 2, ""},
      {"one byte past it", RowOf(InlineCell("12345")) + RowOf(InlineCell("6789") + InlineCell("01")), 10, 1,
       "the text of the cells read exceeds 10 bytes at cell B2"},
      {"each reference to a shared string counts", RowOf(SharedCell(2) + SharedCell(2) + SharedCell(2)), 14, 0,
       "the text of the cells read exceeds 14 bytes at cell C1"},
      {"empty cells cost nothing", RowOf("<c r=\"A1\"/><c r=\"XFD1\" t=\"s\"><v>2</v></c>"), 5, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto book = Workbook::Open(HandMade(c.rows, "", shared));
    ASSERT_TRUE(book);
    std::size_t handed = 0;
    auto end = book->ReadSheet("Sheet1", {100, c.max_text}, [&handed](Row&&) { ++handed; });
    EXPECT_EQ(handed, c.rows_handed);
    EXPECT_EQ(end ? "" : end.error().message, c.error);
  }
}

TEST_F(ReaderTest, CellsReferToSharedStringsWithoutCopies) {
  const std::string text = Repeat("q", 32767);
  std::string rows;
  for (int r = 0; r < 100; ++r) rows += RowOf(Repeat(SharedCell(0), 1000));
  auto path = HandMade(rows, "", "<si><t>" + text + "</t></si>");
  rows = std::string();
  long before = PeakKilobytes();
  auto book = Workbook::Open(path);
  ASSERT_TRUE(book);
  std::size_t handed = 0;
  std::uint64_t bytes = 0;
  // The budget of 1 << 40 bytes lies far above the 3.3 GB charged for the references. A failed
  // ASSERT inside the callback ends only that call, not the read.
  auto end = book->ReadSheet("Sheet1", {100, 1ull << 40}, [&](Row&& row) {
    ++handed;
    ASSERT_EQ(row.size(), 1000u);
    for (std::size_t c = 0; c < row.size(); ++c) bytes += row[c].size();
    EXPECT_EQ(row[999], text);
  });
  ASSERT_TRUE(end);
  EXPECT_EQ(handed, 100u);
  EXPECT_EQ(bytes, 100u * 1000u * 32767u);  // 3.3 GB of cell text handed out
  // Copying the text into each cell would take 1000 * 32767 bytes, about 33 MB, for a single row,
  // which is already twice this bound.
  EXPECT_LT(PeakKilobytes() - before, 16 * 1024);
}

TEST_F(ReaderTest, ManyEmptySharedStringsCostLittleMemory) {
  const std::size_t entries = 4'000'000;  // 20 MB of <si/>; 128 MB as one string object each
  // The cell refers to the very last entry, so the empty ones before it must still be counted or
  // the index would miss.
  auto path = HandMade(RowOf(SharedCell(3'999'999)), "", Repeat("<si/>", entries - 1) + "<si><t>last</t></si>");
  long before = PeakKilobytes();
  EXPECT_EQ(Read(path, "Sheet1").rows, (Rows{{"last"}}));
  // Leaves about 12 bytes for each of the 4 million entries.
  EXPECT_LT(PeakKilobytes() - before, 48 * 1024);
}

TEST(CellText, DateFormatsAndSerialDays) {
  // A code is a date when y, m or d, in either case, stands outside quotes, brackets and escapes.
  // In the second list "[Red]", "\"days\" 0" and "0\\d" have theirs inside, and "h:ss" has hours
  // and seconds only.
  for (const char* code : {"yyyy-mm-dd", "d-mmm", "m/d/yy h:mm", "[$-409]mmmm d", "YYYY\"年\"M\"月\""})
    EXPECT_TRUE(data_api::xlsxread::IsDateFormatCode(code)) << code;
  for (const char* code : {"General", "0.00", "[Red]#,##0", "\"days\" 0", "h:ss", "0\\d", "@"})
    EXPECT_FALSE(data_api::xlsxread::IsDateFormatCode(code)) << code;
  struct Case {
    const char* raw;
    const char* text;
  };
  // Serial 60 is skipped because the spreadsheet calendar gives it to 29 February 1900, a day that
  // never was; hence 59 is 28 February and 61 is 1 March. Times are rounded to whole seconds:
  // .999999999 of a day carries over to the next midnight and drops the time part, and .0000116 *
  // 86400 is about 1 second.
  for (const Case& c :
       {Case{"1", "1900-01-01"}, Case{"59", "1900-02-28"}, Case{"61", "1900-03-01"}, Case{"44260", "2021-03-05"},
        Case{"44260.999999999", "2021-03-06"}, Case{"44260.0000116", "2021-03-05 00:00:01"}})
    EXPECT_EQ(data_api::xlsxread::SerialDateText(c.raw, false).value_or("none"), c.text) << c.raw;
  EXPECT_FALSE(data_api::xlsxread::SerialDateText("-1", false));
  EXPECT_FALSE(data_api::xlsxread::SerialDateText("abc", false));
  EXPECT_EQ(data_api::xlsxread::NumberText("1001.0"), "1001");
  EXPECT_EQ(data_api::xlsxread::NumberText("0.1"), "0.1");
  // Text that is no number comes back unchanged, while SerialDateText gives no value for it.
  EXPECT_EQ(data_api::xlsxread::NumberText("n/a"), "n/a");
  // Columns count from 0 and the row digits are ignored: XFD is 24 * 676 + 6 * 26 + 4 = 16384,
  // thus index 16383, the last one allowed. XFE lies past it, and "12" has no letters at all.
  EXPECT_EQ(data_api::xlsxread::ColumnIndex("XFD1"), 16383);
  EXPECT_EQ(data_api::xlsxread::ColumnIndex("AA7"), 26);
  EXPECT_FALSE(data_api::xlsxread::ColumnIndex("XFE1"));
  EXPECT_FALSE(data_api::xlsxread::ColumnIndex("12"));
}

}  // namespace
