// The indicator workbooks built on the fixture of two pastures and read back from their files.
#include <gtest/gtest.h>

#include <fstream>

#include "data_api/read_xlsx.hpp"
#include "indicator/group_workbook.hpp"
#include "indicator/indicator_fixture.hpp"
#include "indicator/mail_report_jobs.hpp"
#include "indicator/pasture_sheet.hpp"
#include "indicator/xlsx_xml.hpp"
#include "support/testdb.hpp"

namespace indicator_test {
namespace {

using indicator::DownloadDataJT;
using indicator::DownloadDataMC;
using indicator::GetMailData;

std::string At(const SheetXml& sheet, const std::string& ref) {
  auto it = sheet.cells.find(ref);
  return it == sheet.cells.end() ? "<none>" : it->second;
}

// The seven cells of one month from a column, as "a b c d e f g".
std::string Seven(const SheetXml& sheet, int col, int row) {
  std::string out;
  for (int i = 0; i < 7; ++i) {
    if (i) out += " ";
    out += At(sheet, indicator::ColumnName(static_cast<std::uint16_t>(col - 1 + i)) + std::to_string(row));
  }
  return out;
}

std::size_t FilesIn(const std::filesystem::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST_F(IndicatorTest, NightlyGroupSheetPlacesPasturesAndGroupTotal) {
  clocks::FakeClock clock(LocalTime(2021, 1, 1, 1));  // 01:00 on 1 January labels the year just ended
  testing::internal::CaptureStderr();
  GetMailData(*engine_, clock, root_, saves_);
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_NE(console.find("nosuchtable"), std::string::npos) << console;

  const auto path = root_ / "uploads/mailreport/2021-01-01集团设备指标.xlsx";
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(FilesIn(path.parent_path()), 1u);  // no temporary file left beside it
  const auto book = ReadBookXml(path);
  ASSERT_EQ(book.names, (std::vector<std::string>{"集团设备指标", "北湖牧场", "南山牧场"}));
  const auto& g = book.sheets[0];

  EXPECT_EQ(At(g, "A1"), "时间");
  EXPECT_EQ(At(g, "B1"), "2020年");
  EXPECT_EQ(At(g, "N1"), "1月");
  EXPECT_EQ(At(g, "CM1"), "12月");
  EXPECT_EQ(At(g, "M2"), "迄今实际公斤奶成本（元/公斤）");
  EXPECT_EQ(At(g, "CS2"), "月度达成率");
  for (const char* merge : {"B1:M1", "N1:T1", "U1:AA1", "CM1:CS1", "A3:A10", "A11:A18", "A19:A26"})
    EXPECT_TRUE(g.merges.contains(merge)) << merge;

  // Pastures by sort, the group row (id 18) and the deleted one left out.
  EXPECT_EQ(At(g, "A3"), "北湖牧场");
  EXPECT_EQ(At(g, "A11"), "南山牧场");
  EXPECT_EQ(At(g, "B11"), "维修费（万元）");
  EXPECT_EQ(At(g, "C11"), "1.5");
  EXPECT_EQ(At(g, "H11"), "6%");
  EXPECT_EQ(At(g, "M11"), "12");
  EXPECT_EQ(At(g, "C14"), "4");           // the later of two water rows
  EXPECT_EQ(At(g, "B16"), "电量（度）");  // no year row: the label alone
  EXPECT_EQ(At(g, "C16"), "");
  EXPECT_EQ(Seven(g, 28, 12), "41 42 43 44 45 46 47");  // March electricity in AB to AH, the later row
  EXPECT_EQ(Seven(g, 14, 12), "0 0 0 0 0 0 0");
  EXPECT_EQ(Seven(g, 14, 11), "0 0 0 0 0 0 0");  // month 13 passed over

  // The group total gets the build's day; its failing month statement leaves zeros.
  EXPECT_EQ(At(g, "A19"), "集团");
  EXPECT_EQ(At(g, "C19"), "2021-01-01");
  EXPECT_EQ(At(g, "B20"), "电费（万元）");
  EXPECT_EQ(Seven(g, 91, 26), "0 0 0 0 0 0 0");

  EXPECT_TRUE(g.centred.contains("A1"));
  EXPECT_TRUE(g.centred.contains("CS154"));  // an empty cell inside the fixed range
  EXPECT_FALSE(g.centred.contains("CS155"));
}

TEST_F(IndicatorTest, NightlyPastureSheetsHoldDepartmentsThenTotal) {
  clocks::FakeClock clock(LocalTime(2021, 6, 30, 1));
  GetMailData(*engine_, clock, root_, saves_);
  const auto book = ReadBookXml(root_ / "uploads/mailreport/2021-06-30集团设备指标.xlsx");
  ASSERT_EQ(book.sheets.size(), 3u);

  const auto& empty = book.sheets[1];  // no departments: the total right under the titles
  EXPECT_EQ(At(empty, "A3"), "北湖牧场");
  EXPECT_TRUE(empty.merges.contains("A3:A10"));

  const auto& s = book.sheets[2];
  EXPECT_EQ(At(s, "B1"), "2021年");
  EXPECT_EQ(At(s, "A2"), "部门");
  EXPECT_EQ(At(s, "I2"), "年度达成率");
  EXPECT_EQ(At(s, "J1"), "1月");
  for (const char* merge : {"B1:I1", "J1:P1", "CI1:CO1", "A3:A10", "A11:A18", "A19:A26"})
    EXPECT_TRUE(s.merges.contains(merge)) << merge;
  // Deleted, disabled and same-id departments get no block.
  EXPECT_EQ(At(s, "A3"), "挤奶厅");
  EXPECT_EQ(At(s, "A11"), "饲喂班");
  EXPECT_EQ(At(s, "A19"), "南山牧场");
  EXPECT_EQ(At(s, "A27"), "");
  EXPECT_FALSE(s.merges.contains("A27:A34"));
  // The department's year fields stop at dacY; its month row without num fills month 1.
  EXPECT_EQ(At(s, "I3"), "27");
  EXPECT_EQ(Seven(s, 10, 3), "51 52 53 54 55 56 57");
  // The pasture total in the pasture layout: March electricity in X to AD.
  EXPECT_EQ(At(s, "C22"), "4");
  EXPECT_EQ(Seven(s, 24, 20), "41 42 43 44 45 46 47");
  EXPECT_TRUE(s.centred.contains("CS300"));
  EXPECT_FALSE(s.centred.contains("A301"));
}

// A row holding a text longer than a cell holds is left out with its message; every other row is
// saved. 32 767 characters (of three bytes each here) still fit.
TEST_F(IndicatorTest, ARowThatCannotBeWrittenIsLeftOutOfTheSavedWorkbook) {
  testdb::Run(schema_, {"ALTER TABLE iy MODIFY dac MEDIUMTEXT", "ALTER TABLE im MODIFY dac MEDIUMTEXT",
                        "UPDATE iy SET dac = REPEAT('长', 32768) WHERE seq = 1",   // 南山's repair year row
                        "UPDATE iy SET dac = REPEAT('长', 32767) WHERE seq = 3",   // its water year row
                        "UPDATE im SET dac = REPEAT('x', 32768) WHERE seq = 2"});  // its March electricity
  clocks::FakeClock clock(LocalTime(2021, 6, 30, 1));
  testing::internal::CaptureStderr();
  GetMailData(*engine_, clock, root_, saves_);
  const std::string console = testing::internal::GetCapturedStderr();
  const std::string too_long = ": a text of 32768 UTF-16 units, more than the 32767 a cell holds\n";
  for (const char* cell : {"cell H11", "cell AG12", "cell H19", "cell AC20"})
    EXPECT_NE(console.find(cell + too_long), std::string::npos) << cell << "\n" << console;

  const auto path = root_ / "uploads/mailreport/2021-06-30集团设备指标.xlsx";
  const auto book = ReadBookXml(path);
  ASSERT_EQ(book.sheets.size(), 3u);
  const auto& g = book.sheets[0];
  EXPECT_EQ(At(g, "A11"), "南山牧场");
  // Cells left out are blank: the centred range reaches them.
  const std::string blank_month(6, ' ');
  for (const char* cell : {"B11", "C11", "H11", "M11"}) EXPECT_EQ(At(g, cell), "") << cell;
  EXPECT_EQ(Seven(g, 14, 11), "0 0 0 0 0 0 0");  // its month row stands
  for (int col = 14; col <= 91; col += 7) EXPECT_EQ(Seven(g, col, 12), blank_month) << col;
  EXPECT_EQ(At(g, "B12"), "电费（万元）");  // its year row stands
  EXPECT_EQ(At(g, "C14"), "4");
  std::string longest;
  for (int i = 0; i < 32767; ++i) longest += "长";
  EXPECT_EQ(At(g, "H14"), longest);
  EXPECT_EQ(At(g, "C19"), "2021-06-30");  // the group total after it
  const auto& s = book.sheets[2];         // 南山's total block, rows 19 to 26 in the pasture layout
  EXPECT_EQ(At(s, "B19"), "");
  EXPECT_EQ(At(s, "J19"), "0");
  EXPECT_EQ(Seven(s, 24, 20), blank_month);
  EXPECT_EQ(At(s, "C22"), "4");

  // An independent reader opens the file and sees the same first sheet.
  const auto read = restful_test::ReadWorkbook(path);
  ASSERT_TRUE(read.is_object());
  EXPECT_EQ(read["sheets"].size(), 3u);
  const auto& rows = read["rows"];
  ASSERT_GE(rows.size(), 26u);
  EXPECT_EQ(rows[10][0], "南山牧场");
  for (int col = 1; col <= 12; ++col) EXPECT_TRUE(rows[10][col].is_null()) << col;
  EXPECT_EQ(rows[10][13], 0);
  EXPECT_EQ(rows[13][2], 4);
  EXPECT_EQ(rows[13][7].get<std::string>().size(), 32767u * 3);
  EXPECT_EQ(rows[18][2], "2021-06-30");
}

// A block name longer than a cell holds is left out with its message, like a row's text.
TEST_F(IndicatorTest, ABlockNameThatCannotBeWrittenIsReported) {
  testdb::Run(schema_, {"ALTER TABLE pasture MODIFY name MEDIUMTEXT",
                        "UPDATE pasture SET name = REPEAT('长', 32768) WHERE id = 1"});
  clocks::FakeClock clock(LocalTime(2021, 6, 30, 1));
  testing::internal::CaptureStderr();
  GetMailData(*engine_, clock, root_, saves_);
  const std::string console = testing::internal::GetCapturedStderr();
  const std::string too_long = ": a text of 32768 UTF-16 units, more than the 32767 a cell holds\n";
  for (const char* cell : {"cell A11", "cell A19"})
    EXPECT_NE(console.find(cell + too_long), std::string::npos) << cell << "\n" << console;

  const auto book = ReadBookXml(root_ / "uploads/mailreport/2021-06-30集团设备指标.xlsx");
  ASSERT_EQ(book.sheets.size(), 3u);
  EXPECT_EQ(At(book.sheets[0], "A11"), "");
  EXPECT_EQ(At(book.sheets[0], "B11"), "维修费（万元）");
  EXPECT_EQ(At(book.sheets[2], "A19"), "");
}

// A name within a cell's bound gets its cell however long its written form: each control takes
// seven characters as _xHHHH_, more than the workbook writer takes in one string.
TEST_F(IndicatorTest, ABlockNameLongOnceWrittenGetsItsCell) {
  testdb::Run(schema_, {"ALTER TABLE pasture MODIFY name MEDIUMTEXT",
                        "UPDATE pasture SET name = REPEAT(CHAR(1), 32767) WHERE id = 1"});
  clocks::FakeClock clock(LocalTime(2021, 6, 30, 1));
  testing::internal::CaptureStderr();
  GetMailData(*engine_, clock, root_, saves_);
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_EQ(console.find("cell "), std::string::npos) << console.substr(0, 2000);
  const auto book = ReadBookXml(root_ / "uploads/mailreport/2021-06-30集团设备指标.xlsx");
  ASSERT_EQ(book.sheets.size(), 3u);
  EXPECT_EQ(book.names[2], std::string(31, '_'));
  std::string written;
  for (int i = 0; i < 32767; ++i) written += "_x0001_";
  EXPECT_EQ(At(book.sheets[0], "A11"), written);
  EXPECT_EQ(At(book.sheets[0], "B11"), "维修费（万元）");
  EXPECT_EQ(At(book.sheets[2], "A19"), written);
}

// A save that cannot replace its target (a folder of that name) fails naming the workbook, not
// the file it was built in.
TEST_F(IndicatorTest, AFailedSaveNamesTheWorkbook) {
  clocks::FakeClock clock(LocalTime(2021, 6, 30, 1));
  const auto nightly = indicator::NightlyWorkbookPath(root_, "2021-06-30");
  const auto on_demand = root_ / "uploads/Downloadmailreport/2021-06-29集团设备指标.xlsx";
  for (const auto& target : {nightly, on_demand}) std::filesystem::create_directories(target / "inside");
  testing::internal::CaptureStderr();
  GetMailData(*engine_, clock, root_, saves_);
  const auto saved = DownloadDataJT(*engine_, clock, root_, saves_, "2021-06-29");
  const std::string console = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().message, "rename to " + on_demand.string() + ": Is a directory");
  for (const auto& target : {nightly, on_demand})
    EXPECT_NE(console.find("rename to " + target.string() + ": Is a directory\n"), std::string::npos) << console;
  EXPECT_EQ(console.find(".building-"), std::string::npos) << console;
}

TEST_F(IndicatorTest, NightlyBuildReplacesTheDaysFileAndSurvivesAMissingFolder) {
  clocks::FakeClock clock(LocalTime(2021, 6, 30, 1));
  std::filesystem::create_directories(root_ / "uploads/mailreport");
  const auto path = root_ / "uploads/mailreport/2021-06-30集团设备指标.xlsx";
  { std::ofstream(path) << "old"; }
  GetMailData(*engine_, clock, root_, saves_);
  EXPECT_EQ(ReadBookXml(path).names.size(), 3u);

  std::filesystem::remove_all(root_ / "uploads");
  testing::internal::CaptureStderr();
  GetMailData(*engine_, clock, root_, saves_);
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_NE(console.find("Mkdir err "), std::string::npos);
  EXPECT_NE(console.find("PathCheck err "), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(root_ / "uploads"));
}

// A requested day is labelled with its own year, but 1 January of the year of the day before the
// build, which gets the year before as the nightly build of that day labels it.
const std::vector<std::pair<std::string, std::string>> kRequestedYears = {
    {"2021-01-01", "2020年"}, {"2021-06-30", "2021年"}, {"2019-05-01", "2019年"},
    {"2020-01-01", "2020年"}, {"2022-01-01", "2022年"}, {"2022-08-09", "2022年"}};

TEST_F(IndicatorTest, OnDemandGroupWorkbookLabelsTheRequestedYear) {
  clocks::FakeClock clock(LocalTime(2021, 7, 1, 10));
  for (const auto& [day, label] : kRequestedYears) {
    auto path = DownloadDataJT(*engine_, clock, root_, saves_, day);
    ASSERT_TRUE(path.ok()) << path.error().message;
    EXPECT_EQ(*path, root_ / "uploads/Downloadmailreport" / (day + "集团设备指标.xlsx"));
    const auto book = ReadBookXml(*path);
    EXPECT_EQ(book.names, std::vector<std::string>{"集团设备指标"});
    EXPECT_EQ(At(book.sheets[0], "B1"), label) << day;
    EXPECT_EQ(At(book.sheets[0], "C19"), day);
  }
}

TEST_F(IndicatorTest, OnDemandPastureWorkbookLabelsTheRequestedYear) {
  clocks::FakeClock clock(LocalTime(2021, 7, 1, 10));
  for (const auto& [day, label] : kRequestedYears) {
    auto path = DownloadDataMC(*engine_, clock, root_, saves_, "南山牧场", day, "1");
    ASSERT_TRUE(path.ok()) << path.error().message;
    EXPECT_EQ(At(ReadBookXml(*path).sheets[0], "B1"), label) << day;
  }
}

TEST_F(IndicatorTest, OnDemandPastureWorkbookHoldsOneSheet) {
  clocks::FakeClock clock(LocalTime(2021, 7, 1, 10));
  auto path = DownloadDataMC(*engine_, clock, root_, saves_, "南山牧场", "2021-06-30", "1");
  ASSERT_TRUE(path.ok()) << path.error().message;
  EXPECT_EQ(*path, root_ / "uploads/Downloadmailreport/2021-06-30南山牧场设备指标.xlsx");
  const auto book = ReadBookXml(*path);
  EXPECT_EQ(book.names, std::vector<std::string>{"南山牧场"});
  EXPECT_EQ(At(book.sheets[0], "A19"), "南山牧场");
  EXPECT_EQ(Seven(book.sheets[0], 24, 20), "41 42 43 44 45 46 47");
}

TEST_F(IndicatorTest, OnDemandRequestsThatWouldLeaveTheFolderBuildNothing) {
  clocks::FakeClock clock(LocalTime(2021, 7, 1, 10));
  EXPECT_FALSE(DownloadDataJT(*engine_, clock, root_, saves_, "2021").ok());
  EXPECT_FALSE(DownloadDataJT(*engine_, clock, root_, saves_, "../../etc/x").ok());
  for (const auto& [name, day] :
       std::vector<std::pair<std::string, std::string>>{{"南山牧场", ""},
                                                        {"南山牧场", "2021-6-30"},
                                                        {"../x", "2021-06-30"},
                                                        {"a\\b", "2021-06-30"},
                                                        {std::string("a\0b", 3), "2021-06-30"},
                                                        {"a\nb", "2021-06-30"}})
    EXPECT_FALSE(DownloadDataMC(*engine_, clock, root_, saves_, name, day, "1").ok()) << name << " " << day;
  EXPECT_FALSE(std::filesystem::exists(root_ / "uploads/Downloadmailreport"));
}

TEST_F(IndicatorTest, MailReportBuildJobWritesTheFileOfTheClocksDay) {
  clocks::FakeClock clock(LocalTime(2021, 3, 4, 1));
  setting::Server server;
  server.CronFormula = "30 8 * * *";
  const indicator::MailReportJobs jobs(server, engine_, clock, root_, saves_);
  EXPECT_EQ(jobs.mail_schedule(), "30 8 * * *");
  jobs.BuildWorkbook();
  EXPECT_EQ(jobs.TodaysWorkbook(), root_ / "uploads/mailreport/2021-03-04集团设备指标.xlsx");
  EXPECT_TRUE(std::filesystem::exists(jobs.TodaysWorkbook()));
  clock.Advance(std::chrono::hours(24));  // the next day's mail finds no file until its build
  EXPECT_FALSE(std::filesystem::exists(jobs.TodaysWorkbook()));
}

}  // namespace
}  // namespace indicator_test
