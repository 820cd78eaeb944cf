// The equipment export over a small figure table: the eight sheets read back from the file, the
// rows of the fifteen statements placed, failing and missing statements, and the download kind.
#include "indicator/equipment_export.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/test_schema.hpp"
#include "db_driver/engine.hpp"
#include "file/name_locks.hpp"
#include "indicator/download_mail_report.hpp"
#include "indicator/indicator_fixture.hpp"
#include "indicator/xlsx_xml.hpp"
#include "routers/request.hpp"
#include "setting/setting.hpp"
#include "setting/tempdir.hpp"
#include "support/services.hpp"
#include "support/testdb.hpp"

namespace indicator_test {
namespace {

// Seeds a schema with one figure table and fifteen stored statements, runs the export over it and
// compares the saved workbook cell by cell. ExportSchema builds the seed, the fixture's Export
// calls the builder directly, and its Download goes through the request handler. The file is then
// read back by name through File, or through the answer's open descriptor with SentBook. Both ways
// save to the same name under the test's own root, so a test must read a build by name before it
// starts the next. This list is the order of the sheets in the file.
const std::vector<std::string> kSheets = {"设备指标", "维修费", "水费", "电费", "柴油费", "水量", "电量", "柴油用量"};

// The order matters to the expected cells. The first eight statements fill the first sheet, one
// below the other, and the last seven fill one department sheet each, in the order of kSheets from
// its second entry. The first eight take electricity before water, the departments water before
// electricity.
const std::vector<std::string> kStatements = {"getChooseEqMonthBudgetListSumAll",
                                              "getChooseMonthWX",
                                              "getChooseElectricityPrice",
                                              "getChooseMonthiolPrice",
                                              "getChooseWaterPrice",
                                              "getChooseMonthElectricity",
                                              "getChooseMonthWater",
                                              "getChooseMonthOilT",
                                              "getChooseMonthWXDepartment",
                                              "getChooseWaterPriceDepartment",
                                              "getChooseElectricityPriceDepartment",
                                              "getChooseMonthiolPriceDepartment",
                                              "getChooseMonthWaterDepartment",
                                              "getChooseMonthElectricityDepartment",
                                              "getChooseMonthOilTDepartment"};

// Every statement reads its own rows of eq for the bound pasture (its params written with blanks
// around the name); getChooseMonthWX and getChooseElectricityPriceDepartment fail, and
// getChooseMonthOilT has no realReason column but the bound year as its budget.
std::vector<std::string> ExportSchema() {
  // The figures of a row are mostly one repeated number, different for each statement, so a cell
  // shows which statement it came from. The rows of 北湖牧场 are there to be filtered out: 99 or 98 on
  // a sheet for 南山牧场 would mean that the bound name was ignored.
  std::vector<std::string> out = {
      "CREATE TABLE apisql (id INT AUTO_INCREMENT PRIMARY KEY, sqlname VARCHAR(100), sqlstr TEXT, "
      "params VARCHAR(1000), enable INT NOT NULL DEFAULT 1)",
      "CREATE TABLE eq (stmt VARCHAR(60), seq INT, pastureName VARCHAR(40), deptname VARCHAR(40), sort INT, "
      "monthBudget DOUBLE, monthLimit DOUBLE, qmonthBudget DOUBLE, sumPrice DOUBLE, asave DOUBLE, "
      "realReason VARCHAR(10), oneCowBudget DOUBLE, oneCowLimit DOUBLE, oneCowQmonthBudget DOUBLE, "
      "oneCowSumPrice DOUBLE, oneCowAsave DOUBLE)",
      "INSERT INTO eq VALUES "
      "('getChooseEqMonthBudgetListSumAll',1,'南山牧场',NULL,NULL,1.5,2,3,4,5,'90%',6,7,8,9,10),"
      "('getChooseEqMonthBudgetListSumAll',2,'南山牧场',NULL,NULL,2,2,2,2,2,'80%',2,2,2,2,2),"
      "('getChooseEqMonthBudgetListSumAll',3,'北湖牧场',NULL,NULL,99,99,99,99,99,'99%',99,99,99,99,99),"
      "('getChooseElectricityPrice',1,'北湖牧场',NULL,NULL,98,98,98,98,98,'98%',98,98,98,98,98),"
      "('getChooseMonthiolPrice',1,'南山牧场',NULL,NULL,4,4,4,4,4,'4%',4,4,4,4,4),"
      "('getChooseWaterPrice',1,'南山牧场',NULL,NULL,5,5,5,5,5,NULL,5,5,5,5,5),"
      "('getChooseMonthElectricity',1,'南山牧场',NULL,NULL,6,6,6,6,6,'6%',6,6,6,6,6),"
      "('getChooseMonthWater',1,'南山牧场',NULL,NULL,7,7,7,7,7,'7%',7,7,7,7,7),"
      "('getChooseMonthOilT',1,'南山牧场',NULL,NULL,8,8,8,8,8,'8%',8,8,8,8,8),"
      "('getChooseMonthWXDepartment',1,'南山牧场','挤奶厅',1,11,11,11,11,11,'11%',11,11,11,11,11),"
      "('getChooseMonthWXDepartment',2,'南山牧场','饲喂班',2,12,12,12,12,12,'12%',12,12,12,12,12),"
      "('getChooseMonthiolPriceDepartment',1,'南山牧场','饲喂班',1,14,14,14,14,14,'14%',14,14,14,14,14),"
      "('getChooseMonthWaterDepartment',1,'南山牧场','挤奶厅',1,15,15,15,15,15,'15%',15,15,15,15,15),"
      "('getChooseMonthElectricityDepartment',1,'南山牧场','挤奶厅',1,16,16,16,16,16,'16%',16,16,16,16,16),"
      "('getChooseMonthOilTDepartment',1,'北湖牧场','机修',3,17,17,17,17,17,'17%',17,17,17,17,17)",
  };
  for (const auto& name : kStatements) {
    // The quotes are doubled because this text is itself placed inside a quoted SQL string below;
    // the stored statement has single ones.
    std::string sql = "select * from eq where stmt = ''" + name + "'' and pastureName = ? order by seq";
    // The blanks must be trimmed before the name is looked up among the parameters, or the
    // statement would bind no pasture and find no rows.
    std::string params = " pastureName ";
    // These two take no parameters, so that the missing table is what makes them fail.
    if (name == "getChooseMonthWX" || name == "getChooseElectricityPriceDepartment") {
      sql = "select * from nosuchtable";
      params = "";
    } else if (name == "getChooseMonthOilT") {
      // The marks are bound in the order of params: the year first, then the pasture. For year
      // 2021 the row therefore has 2021 in column D and 8, its oneCowAsave, in column N, with the
      // nine cells from E to M empty.
      sql =
          "select pastureName, ? as monthBudget, oneCowAsave from eq where stmt = ''getChooseMonthOilT'' "
          "and pastureName = ?";
      params = "year,pastureName";
    }
    out.push_back("INSERT INTO apisql (sqlname, sqlstr, params) VALUES ('" + name + "','" + sql + "','" + params +
                  "')");
  }
  return out;
}

std::string At(const SheetXml& sheet, const std::string& ref) {
  auto it = sheet.cells.find(ref);
  return it == sheet.cells.end() ? "<none>" : it->second;
}

std::string Ref(char column, int row) {
  std::string ref(1, column);
  ref += std::to_string(row);
  return ref;
}

// Cells A to N of a row, blank-separated.
std::string RowOf(const SheetXml& sheet, int row) {
  // An empty cell still gets its separator, so each column keeps its place in the text: a NULL
  // between two figures shows as two blanks, and a wholly blank row as 13 blanks for its 14 cells.
  std::string out;
  for (char col = 'A'; col <= 'N'; ++col) {
    if (col != 'A') out += " ";
    out += At(sheet, std::string(1, col) + std::to_string(row));
  }
  return out;
}

// The workbook an answer sends: the file it holds open, whatever the name holds now.
BookXml SentBook(const http::Context& ctx) {
  // Opening the descriptor's entry under /proc reaches the file the answer holds even after
  // another file has taken its name. An answer without an open file throws, which fails the test
  // instead of quietly reading the file by name.
  const auto* span = std::get_if<http::FileSpan>(&ctx.response.body);
  if (!span || !span->file) throw std::runtime_error("the answer holds no open file");
  return ReadBookXml("/proc/self/fd/" + std::to_string(span->file->fd()));
}

// Gives each test a fresh schema, an engine on it and an empty uploads folder below a temporary
// root. SetUp goes in the order of need: the schema must exist before the engine connects to it,
// and the root must be set before globals_ takes it. TearDown drops globals_ while the root is
// still there.
class EquipmentExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    schema_ = restful_test::TestSchema("t_exp");
    testdb::FreshSchema(schema_, ExportSchema());
    auto engine = db_driver::Engine::Create(testdb::Options(schema_));
    // A fatal failure here ends SetUp and keeps the test body from running, so no test uses an
    // unset engine_.
    ASSERT_TRUE(engine.ok()) << engine.error().message;
    engine_ = *engine;
    root_ = dir_.path();
    std::filesystem::create_directories(root_ / "uploads");
    globals_.emplace(root_);
  }
  void TearDown() override { globals_.reset(); }

  // Runs the builder with standard output captured, since failing statements are reported there. A
  // caller that passes console gets that text; for the others it is swallowed.
  indicator::EquipmentExport Export(const std::string& parammaps, std::string* console = nullptr) {
    testing::internal::CaptureStdout();
    auto built = indicator::DownloadEquipment(*engine_, root_, saves_, parammaps);
    const std::string out = testing::internal::GetCapturedStdout();
    if (console) *console = out;
    return built;
  }

  // Sends the body through the handler, with the engine supplied through the store of its
  // services. Both output streams are captured, so the messages of expected failures do not reach
  // the test log.
  http::Context Download(const std::string& body) {
    auto ctx = testreq::Request("POST", "/authdata/downloadmailreport");
    ctx.body = body;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    indicator::DownloadMailReport(ctx, testsvc::Services(globals_->settings, testsvc::Store(engine_)));
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    return ctx;
  }

  std::filesystem::path File() const { return root_ / "uploads/Downloadmailreport/设备指标.xlsx"; }

  // Declared first and so destroyed last, after the engine and the other members.
  testing_support::TempDir dir_;  // the run's own, removed with the test
  std::string schema_;
  std::shared_ptr<db_driver::Engine> engine_;
  std::filesystem::path root_;
  file::NameLocks saves_;  // the workbooks' name locks
  std::optional<UseRoot> globals_;
};

// The fifteen statements of the demo installation (db/16_workbook_demo.sql, as scripts/test.sh
// loaded it; only read here) fill every sheet, for one pasture or, without one, for each.
TEST_F(EquipmentExportTest, TheDemoStatementsFillEverySheet) {
  // Options without a schema name lead to the demo data, while the workbook is still saved below
  // this test's root.
  auto demo = db_driver::Engine::Create(testdb::Options());
  ASSERT_TRUE(demo.ok()) << demo.error().message;
  // The order in which the statements fill the first sheet, which is not the order of kSheets.
  const std::vector<std::string> labels = {"设备指标", "维修费", "电费", "柴油费", "水费", "电量", "水量", "柴油用量"};
  for (const std::string pasture : {"北湖牧场", ""}) {
    SCOPED_TRACE(pasture);
    testing::internal::CaptureStdout();
    const auto built = indicator::DownloadEquipment(**demo, root_, saves_,
                                                    pasture.empty() ? "{}" : R"({"pastureName":")" + pasture + R"("})");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // no statement failed
    ASSERT_FALSE(built.error) << built.error->message;
    ASSERT_FALSE(built.statement_missing);
    const auto book = ReadBookXml(File());
    ASSERT_EQ(book.names, kSheets);
    const std::vector<std::string> pastures =
        pasture.empty() ? std::vector<std::string>{"南山牧场", "北湖牧场"} : std::vector<std::string>{pasture};
    // Rows 1 and 2 are headings. One pasture gives eight rows, 3 to 10, and two give sixteen, 3 to
    // 18, so the blank row checked after the loop is 11 or 19.
    int row = 3;
    for (const auto& label : labels)
      for (const auto& name : pastures) {
        EXPECT_EQ(At(book.sheets[0], Ref('A', row)), label) << row;
        EXPECT_EQ(At(book.sheets[0], Ref('B', row)), name) << row;
        EXPECT_EQ(At(book.sheets[0], Ref('C', row)), "全厂区") << row;
        // The row moves on inside this check, which must therefore stay the last one of the loop
        // body.
        EXPECT_NE(At(book.sheets[0], Ref('N', row++)), "") << row;
      }
    EXPECT_EQ(At(book.sheets[0], Ref('A', row)), "");
    for (std::size_t i = 1; i < kSheets.size(); ++i) {
      const auto& s = book.sheets[i];
      EXPECT_EQ(At(s, "A3"), "1") << kSheets[i];
      EXPECT_EQ(At(s, "B3"), pastures.front()) << kSheets[i];
      EXPECT_EQ(At(s, "C3"), "挤奶厅") << kSheets[i];
      EXPECT_NE(At(s, "N3"), "") << kSheets[i];
      // With both pastures the second one starts at row 5, after two rows of the first; with one
      // pasture row 5 is already blank.
      EXPECT_EQ(At(s, "B5"), pasture.empty() ? "北湖牧场" : "") << kSheets[i];
    }
  }
}

TEST_F(EquipmentExportTest, LaysOutEverySheetTheSame) {
  const auto built = Export(R"({"pastureName":"南山牧场","year":2021})");
  ASSERT_FALSE(built.error) << built.error->message;
  EXPECT_EQ(built.path, File());
  const auto book = ReadBookXml(File());
  ASSERT_EQ(book.names, kSheets);
  for (std::size_t i = 0; i < kSheets.size(); ++i) {
    const auto& s = book.sheets[i];
    SCOPED_TRACE(kSheets[i]);
    // The three merged titles lie side by side over columns A to N: three identifying columns, six
    // plant figures and five figures per cow.
    EXPECT_EQ(s.merges, (std::set<std::string>{"A1:C1", "D1:I1", "J1:N1"}));
    EXPECT_EQ(At(s, "A1"), "设备指标");
    EXPECT_EQ(At(s, "D1"), "设备指标");
    EXPECT_EQ(At(s, "J1"), "单头牛指标");
    EXPECT_EQ(RowOf(s, 2),
              "序号 牧场 部门 预算 内控 迄今内控 迄今实际 实际节约 实际达成率 单头牛预算 单头牛内控 "
              "单头牛迄今内控 单头牛迄今实际 单头牛实际节约");
    // CS154 is the last corner of the centred range, in column 97 (3 * 26 + 19). The two cells
    // refused below lie just outside it, one row down and one column to the right.
    for (const char* ref : {"A1", "C1", "N2", "CS154", "B100"}) EXPECT_TRUE(s.centred.contains(ref)) << ref;
    EXPECT_FALSE(s.centred.contains("A155"));
    EXPECT_FALSE(s.centred.contains("CT1"));
    for (int col = 1; col <= 14; ++col) {
      ASSERT_TRUE(s.widths.contains(col)) << col;
      EXPECT_NEAR(s.widths.at(col), 20, 1) << col;  // the writer adds the cell padding
    }
    // Column 15 is O, the first one past the table.
    EXPECT_FALSE(s.widths.contains(15));
  }
}

TEST_F(EquipmentExportTest, PlacesTheRowsOfEachStatement) {
  std::string console;
  const auto built = Export(R"({"pastureName":"南山牧场","year":2021})", &console);
  ASSERT_FALSE(built.error) << built.error->message;
  // The failing statements are printed and leave no gap.
  EXPECT_NE(console.find("nosuchtable"), std::string::npos) << console;
  const auto book = ReadBookXml(File());
  const auto& plant = book.sheets[0];
  // Columns A to C hold the label, the pasture and a fixed 全厂区; D to N hold the eleven figures in
  // the column order of eq, from monthBudget to oneCowAsave.
  EXPECT_EQ(RowOf(plant, 3), "设备指标 南山牧场 全厂区 1.5 2 3 4 5 90% 6 7 8 9 10");
  EXPECT_EQ(RowOf(plant, 4), "设备指标 南山牧场 全厂区 2 2 2 2 2 80% 2 2 2 2 2");
  // Two statements lie between this row and the one above. One fails, and the other has figures
  // only for 北湖牧场; neither takes up a row.
  EXPECT_EQ(RowOf(plant, 5), "柴油费 南山牧场 全厂区 4 4 4 4 4 4% 4 4 4 4 4");
  EXPECT_EQ(RowOf(plant, 6), "水费 南山牧场 全厂区 5 5 5 5 5  5 5 5 5 5");  // realReason NULL
  EXPECT_EQ(RowOf(plant, 7), "电量 南山牧场 全厂区 6 6 6 6 6 6% 6 6 6 6 6");
  EXPECT_EQ(RowOf(plant, 8), "水量 南山牧场 全厂区 7 7 7 7 7 7% 7 7 7 7 7");
  // Columns the statement lacks stay empty; the year arrives as a number.
  EXPECT_EQ(RowOf(plant, 9), "柴油用量 南山牧场 全厂区 2021          8");
  EXPECT_EQ(At(plant, "A10"), "");  // no gap was left above

  // On a department sheet column A holds a number in place of the label, and column C the
  // department's name in place of 全厂区.
  EXPECT_EQ(RowOf(book.sheets[1], 3), "1 南山牧场 挤奶厅 11 11 11 11 11 11% 11 11 11 11 11");
  EXPECT_EQ(RowOf(book.sheets[1], 4), "2 南山牧场 饲喂班 12 12 12 12 12 12% 12 12 12 12 12");
  EXPECT_EQ(At(book.sheets[2], "A3"), "");  // 水费: no rows
  EXPECT_EQ(At(book.sheets[3], "A3"), "");  // 电费: its statement fails
  EXPECT_EQ(RowOf(book.sheets[4], 3), "1 南山牧场 饲喂班 14 14 14 14 14 14% 14 14 14 14 14");
  // Different figures for water, 15, and electricity, 16, would show the two sheets swapped.
  EXPECT_EQ(At(book.sheets[5], "D3"), "15");
  EXPECT_EQ(At(book.sheets[6], "D3"), "16");
  EXPECT_EQ(At(book.sheets[7], "A3"), "");  // 柴油用量: only another pasture's row
}

// A row holding a text longer than a cell holds is left out, its place kept, with its message on
// standard error; the other rows are saved.
TEST_F(EquipmentExportTest, ARowThatCannotBeWrittenIsLeftOut) {
  // The column is widened first because VARCHAR(10) could not take the long text. 32768 characters
  // are one more than a cell holds, which makes this the shortest text that is refused.
  testdb::Run(schema_, {"ALTER TABLE eq MODIFY realReason TEXT",
                        "UPDATE eq SET realReason = REPEAT('x', 32768) WHERE stmt = "
                        "'getChooseEqMonthBudgetListSumAll' AND seq = 2"});
  testing::internal::CaptureStderr();
  const auto built = Export(R"({"pastureName":"南山牧场","year":2021})");
  const std::string console = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(built.error) << built.error->message;
  EXPECT_NE(console.find("cell I4: a text of 32768 UTF-16 units, more than the 32767 a cell holds\n"),
            std::string::npos)
      << console;
  const auto book = ReadBookXml(File());
  const auto& plant = book.sheets[0];
  EXPECT_EQ(RowOf(plant, 3), "设备指标 南山牧场 全厂区 1.5 2 3 4 5 90% 6 7 8 9 10");
  EXPECT_EQ(RowOf(plant, 4), std::string(13, ' '));  // blank, inside the centred range
  EXPECT_EQ(RowOf(plant, 5), "柴油费 南山牧场 全厂区 4 4 4 4 4 4% 4 4 4 4 4");
}

// A comparison with NULL is never true in SQL, so statements that filter on the pasture return no
// rows. Parameters that are missing, unreadable or not an object are no error: the workbook is
// still saved with all its sheets, only without rows. The last body is a valid object that merely
// lacks pastureName.
TEST_F(EquipmentExportTest, WithoutParametersEveryNameBindsNull) {
  for (const char* parammaps : {"", "not json", "[1,2]", R"({"year":2021})"}) {
    ASSERT_FALSE(Export(parammaps).error) << parammaps;
    const auto book = ReadBookXml(File());
    EXPECT_EQ(book.names, kSheets) << parammaps;
    for (const auto& sheet : book.sheets) EXPECT_EQ(At(sheet, "B3"), "") << parammaps;
  }
}

// A disabled statement counts as missing, and one missing statement stops the whole export,
// although the other fourteen are there. This differs from a statement that is found but fails
// when run: that one only leaves its rows out. The result then carries the flag and an empty path.
TEST_F(EquipmentExportTest, MissingStatementSavesNothing) {
  testdb::Run(schema_, {"UPDATE apisql SET enable = 0 WHERE sqlname = 'getChooseMonthWaterDepartment'"});
  const auto built = Export(R"({"pastureName":"南山牧场"})");
  EXPECT_TRUE(built.statement_missing);
  EXPECT_TRUE(built.path.empty());
  EXPECT_FALSE(std::filesystem::exists(File()));
}

// Each answer sends the file its own build opened, which a later build replaces at the name but
// leaves whole: read from the answer's open file, not from the name, so that the test shows what
// each request gets whatever builds come after it.
TEST_F(EquipmentExportTest, DownloadKindServesEachRequestsOwnBuild) {
  auto first = Download(R"({"name":"DownloadEquipment","parammaps":{"pastureName":"南山牧场"}})");
  ASSERT_EQ(first.response.status, 200);
  const auto* span = std::get_if<http::FileSpan>(&first.response.body);
  ASSERT_NE(span, nullptr);
  EXPECT_EQ(span->path, File());
  ASSERT_NE(span->file, nullptr);  // sent from the file this build opened
  // The size by name must be compared before the next request, which puts another file there.
  EXPECT_EQ(span->length, std::filesystem::file_size(File()));
  EXPECT_EQ(At(SentBook(first).sheets[0], "B3"), "南山牧场");

  auto second = Download(R"({"name":"DownloadEquipment","parammaps":{"pastureName":"北湖牧场"}})");
  ASSERT_EQ(second.response.status, 200);
  EXPECT_EQ(At(SentBook(second).sheets[0], "B3"), "北湖牧场");
  // The name now leads to the second build, while the first answer still reads its own: both have
  // the same path but hold different files.
  EXPECT_EQ(At(ReadBookXml(File()).sheets[0], "B3"), "北湖牧场");
  EXPECT_EQ(At(SentBook(first).sheets[0], "B3"), "南山牧场");  // the first build, replaced at the name

  // Without parammaps the pasture binds NULL, so this build has no rows. It also replaces the file
  // at the name again, and the second answer must still read its own rows afterwards.
  auto bare = Download(R"({"name":"DownloadEquipment"})");
  EXPECT_EQ(bare.response.status, 200);
  EXPECT_EQ(At(SentBook(bare).sheets[0], "B3"), "");
  EXPECT_EQ(At(SentBook(second).sheets[0], "B3"), "北湖牧场");
}

// Goes through three failures and their answers. An unknown kind and a failed save both give 404
// with the standard text; a missing statement gives 500 with an empty body. No case may leave a
// workbook at the name.
TEST_F(EquipmentExportTest, DownloadKindFailures) {
  auto wrong_case = Download(R"({"name":"downloadequipment"})");
  EXPECT_EQ(wrong_case.response.status, 404);
  EXPECT_FALSE(std::filesystem::exists(File()));

  // The download folder is a plain file: the save fails.
  { std::ofstream(root_ / "uploads/Downloadmailreport") << "x"; }
  // The file stands where the folder has to be, so no workbook can be created below it. The block
  // above closes it before the request starts.
  auto unsaved = Download(R"({"name":"DownloadEquipment"})");
  EXPECT_EQ(unsaved.response.status, 404);
  EXPECT_EQ(testreq::Body(unsaved), "404 page not found\n");
  // Clears the way for saving again, so that the next failure can come only from the missing
  // statement.
  std::filesystem::remove(root_ / "uploads/Downloadmailreport");

  // Here the statement's row is deleted outright, not just disabled.
  testdb::Run(schema_, {"DELETE FROM apisql WHERE sqlname = 'getChooseMonthOilT'"});
  auto missing = Download(R"({"name":"DownloadEquipment"})");
  EXPECT_EQ(missing.response.status, 500);
  EXPECT_EQ(testreq::Body(missing), "");
  EXPECT_FALSE(std::filesystem::exists(File()));
}

}  // namespace
}  // namespace indicator_test
