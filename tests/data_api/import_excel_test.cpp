// ImportExcel through the service's router: uploaded sheets run row by row through a procedure
// of the real database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>

#include "data_api/data_api_fixture.hpp"
#include "data_api/xlsxread/zip_parts.hpp"
#include "db/errmsg.hpp"
#include "http/request_decode.hpp"
#include "setting/tempdir.hpp"
#include "support/services.hpp"
#include "workbook/writer.hpp"

namespace {

using Sheet = std::vector<std::vector<std::string>>;

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}
// Sheet XML by hand: cells without references count on from the previous one.
std::string Inline(const std::string& text) { return "<c t=\"inlineStr\"><is><t>" + text + "</t></is></c>"; }
std::string Shared(int index) { return "<c t=\"s\"><v>" + std::to_string(index) + "</v></c>"; }
std::string RowOf(const std::string& cells) { return "<row>" + cells + "</row>"; }

// The process's highest memory use so far, in kilobytes on Linux. It never falls, so the
// difference of two calls shows only growth past the earlier peak.
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// import_item checks its values, then inserts the row for the login name and answers "success".
const std::vector<std::string> kImportSchema = {
    "CREATE PROCEDURE import_item(IN n VARCHAR(50), IN q VARCHAR(20), IN who VARCHAR(50)) BEGIN"
    " IF n = 'caps' THEN SELECT 'Success' AS msg;"
    " ELSEIF q IS NULL OR q = '' THEN SELECT CONCAT('数量为空：', n) AS msg;"
    " ELSE INSERT INTO item (name, qty, owner) VALUES (n, q, who); SELECT 'success' AS msg; END IF; END",
    "INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES"
    " ('importItem', 'CALL import_item(?, ?, ?)', 'unused', 1),"
    " ('importEcho', 'SELECT ? AS v, ? AS who, ''success'' AS msg', '', 1),"
    " ('importNoMsg', 'SELECT ? AS v, ? AS who', '', 1)",
    "INSERT INTO err_msg (err, msg) VALUES ('Success', '结果不是success')",
};

// Builds workbooks on disk and posts them as uploads, either held in memory or left in a file. The
// imports run against three statements added here, of which only importItem inserts rows.
class ImportTest : public data_api_test::DataApiTest {
 protected:
  void SetUp() override {
    DataApiTest::SetUp();
    testdb::Run(schema_, kImportSchema);
  }
  void TearDown() override { DataApiTest::TearDown(); }

  // A workbook of one sheet, written by the service's own workbook writer.
  std::filesystem::path Workbook(const std::string& sheet_name, const Sheet& rows) {
    auto path = dir_.path() / ("book" + std::to_string(++books_) + ".xlsx");
    auto writer = workbook::Writer::Create(path, sheet_name);
    EXPECT_TRUE(writer);
    // An empty text writes no cell. Between filled cells that leaves a gap which reads back as
    // empty text; at the end of a row it makes the row shorter, which is how a bound column can
    // come to be NULL.
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (std::size_t c = 0; c < rows[r].size(); ++c)
        if (!rows[r][c].empty()) {
          EXPECT_FALSE(writer->WriteText(static_cast<std::uint32_t>(r), static_cast<std::uint16_t>(c), rows[r][c]));
        }
    EXPECT_FALSE(writer->Close());
    return path;
  }

  // A workbook of one sheet "Sheet1" of hand-written rows and shared strings.
  std::filesystem::path HandMade(const std::string& rows, const std::string& shared) {
    auto path = dir_.path() / ("hand" + std::to_string(++books_) + ".xlsx");
    xlsxtest::WriteZip(path, xlsxtest::OneSheet(rows, "", shared));
    return path;
  }

  static http::FormFile InMemory(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    http::FormFile file;
    file.field = "file";
    file.filename = "import.xlsx";
    file.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    file.size = file.data.size();
    return file;
  }
  // Only the path and the size are given and data stays empty, so the handler has to read the
  // workbook from disk.
  static http::FormFile Spooled(const std::filesystem::path& path) {
    http::FormFile file;
    file.field = "file";
    file.filename = "import.xlsx";
    file.spool = path;
    file.size = std::filesystem::file_size(path);
    return file;
  }

  // The form and the file are put into the context directly, so no multipart body is parsed.
  // Without a file the files list stays empty. The router is built on each call and so follows the
  // settings of the moment.
  std::string Import(const std::multimap<std::string, std::string>& form, std::optional<http::FormFile> file,
                     const std::string& path = "/authdata/ImportExcel", bool with_token = true) {
    auto router = routers::InitRouter(Services()).value();
    auto ctx = testreq::Request("POST", path, {{"Content-Type", "multipart/form-data; boundary=b"}});
    if (with_token) ctx.headers.emplace("token", Token());
    ctx.form = form;
    if (file) ctx.files.push_back(std::move(*file));
    EXPECT_FALSE(http::DecodeRequest(ctx));  // the query's fields join the form as the server has them
    ::testing::internal::CaptureStdout();
    router.Handle(ctx);
    console_ = ::testing::internal::GetCapturedStdout();
    return testreq::Body(ctx);
  }

  testing_support::TempDir dir_;
  int books_ = 0;
};

// importParams names the columns to bind, trimmed of blanks, and the login name follows as the
// last value. Titles are not trimmed, so qty takes 5 and not the 99 under the padded title. Of the
// two columns called name, the rightmost one the row reaches is bound: y1 in the first row, but x2
// in the second, which ends before the fourth column. Only the exact text success counts, so one
// row succeeds and four are reported.
TEST_F(ImportTest, RunsEveryRowAndReportsTheFailedOnes) {
  auto book = Workbook("设备", {
                                   {"name", "qty", " qty ", "name"},
                                   {"x1", "5", "99", "y1"},  // the rightmost "name" column binds
                                   {"x2", "", "1"},          // an empty cell binds its empty text
                                   {"x3"},                   // a short row binds NULL
                                   {"a", "1", "", "a"},      // a duplicate of an existing item
                                   {"caps", "2"},            // "Success" is no success
                               });
  EXPECT_EQ(Import({{"name", "importItem"}, {"sheetname", "设备"}, {"importParams", " name ,qty"}}, InMemory(book)),
            R"({"code":200,"data":{"err_count":4,"result":[)"
            R"({"error_msg":"数量为空：x2","input":"","name":"x2","qty":""},)"
            R"({"error_msg":"数量为空：x3","input":"","name":"x3"},)"
            R"({"error_msg":"Error 1062: Duplicate entry 'a' for key 'uk_name'","input":"","name":"a","qty":"1"},)"
            R"({"error_msg":"结果不是success","input":"","name":"caps","qty":"2"}],"success":1},"msg":"ok"})");
  // The fixture starts with five items, so an id above 5 means an imported row.
  EXPECT_EQ(Column("SELECT CONCAT(name, ':', qty, ':', owner) FROM item WHERE id > 5"),
            std::vector<std::string>{"y1:5:alice"});
  // One index is printed for each row, header included: six rows give 0 to 5.
  EXPECT_NE(console_.find("0\t1\t2\t3\t4\t5\t\n"), std::string::npos) << console_;
  EXPECT_NE(Log().find("[ImportExcel  map[jwt_username:alice] 192.0.2.7 importItem]"), std::string::npos) << Log();
}

// name and sheetname come from the query and importParams from the form. Without a token the last
// bound value is an empty text, hence nothing after the colon in the stored row.
TEST_F(ImportTest, FieldsMayComeFromTheQueryAndDataHasNoLoginName) {
  settings().server.NoAuth = 1;
  auto book = Workbook("s", {{"name", "qty"}, {"q1", "3"}});
  EXPECT_EQ(
      Import({{"importParams", "name,qty"}}, Spooled(book), "/data/ImportExcel?name=importItem&sheetname=s", false),
      R"({"code":200,"data":{"err_count":0,"result":[],"success":1},"msg":"ok"})");
  EXPECT_EQ(Column("SELECT CONCAT(name, ':', owner) FROM item WHERE id > 5"), std::vector<std::string>{"q1:"});
}

// A missing sheet and one with just a header are answered as ok with both counts at 0. An unknown
// statement is not refused up front: its empty text is run for the row, and the server's complaint
// becomes that row's error. A row whose result lacks msg counts as failed even though the
// statement ran.
TEST_F(ImportTest, AnswersOfSheetsWithoutWork) {
  struct Case {
    const char* what;
    const char* name;
    const char* sheetname;
    Sheet rows;
    const char* answer;
  };
  const Case cases[] = {
      {"missing sheet",
       "importItem",
       "nosuch",
       {{"name"}, {"x"}},
       R"({"code":200,"data":{"err_count":0,"result":[],"success":0},"msg":"ok"})"},
      {"header only",
       "importItem",
       "s",
       {{"name", "qty"}},
       R"({"code":200,"data":{"err_count":0,"result":[],"success":0},"msg":"ok"})"},
      {"unknown statement",
       "noSuchStatement",
       "s",
       {{"name"}, {"x"}},
       R"({"code":200,"data":{"err_count":1,"result":[{"error_msg":"Error 1065: Query was empty","input":"",)"
       R"("name":"x"}],"success":0},"msg":"ok"})"},
      {"no msg column",
       "importNoMsg",
       "s",
       {{"name"}, {"x"}},
       R"({"code":200,"data":{"err_count":1,"result":[{"error_msg":"导入语句没有返回msg","input":"",)"
       R"("name":"x"}],"success":0},"msg":"ok"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto book = Workbook("s", c.rows);
    EXPECT_EQ(Import({{"name", c.name}, {"sheetname", c.sheetname}, {"importParams", "name"}}, InMemory(book)),
              c.answer);
  }
  EXPECT_EQ(Column("SELECT COUNT(*) FROM item"), std::vector<std::string>{"5"});
}

TEST_F(ImportTest, RefusesUploadsThatAreNoWorkbook) {
  EXPECT_EQ(Import({{"name", "importItem"}, {"sheetname", "s"}}, std::nullopt),
            R"({"code":200,"data":"http: no such file","msg":"fail"})");
  auto text = dir_.path() / "items.csv";
  std::ofstream(text) << "name,qty\nx,1\n";
  auto answer = Import({{"name", "importItem"}, {"sheetname", "s"}}, InMemory(text));
  EXPECT_THAT(answer, ::testing::StartsWith(R"({"code":200,"data":"not a workbook)"));
  EXPECT_THAT(answer, ::testing::EndsWith(R"(","msg":"fail"})"));
}

TEST_F(ImportTest, RowsPastTheLimitAreReportedNotImported) {
  Sheet rows{{"v"}};
  for (int i = 1; i <= 10001; ++i) rows.push_back({std::to_string(i)});
  auto book = Workbook("s", rows);  // 10,002 rows: the header, 9,999 imported, 2 past the limit
  // The count and the list differ here: two rows are past the limit, but they share a single
  // record with empty input.
  EXPECT_EQ(Import({{"name", "importEcho"}, {"sheetname", "s"}, {"importParams", "v"}}, Spooled(book)),
            R"({"code":200,"data":{"err_count":2,"result":[{"error_msg":"超过10000行，未导入","input":""}],)"
            R"("success":9999},"msg":"ok"})");
}

// The shared-string bomb: one string of 1 MB, 1000 cells of it in each of 300 rows, after one
// ordinary row. Its first cell is refused, nothing past it runs and nothing is copied.
TEST_F(ImportTest, TheSharedStringWorkbookIsRefusedWithNothingRunPastTheBound) {
  // String 0 is name, 1 is qty and 2 the long one. The ordinary row is row 2 of the sheet, so the
  // first long cell is A3.
  std::string rows = RowOf(Shared(0) + Shared(1)) + RowOf(Inline("ok1") + Inline("7"));
  // These 300,000 cells of 1 MiB would come to about 293 GiB if each got its own copy of the text.
  for (int r = 0; r < 300; ++r) rows += RowOf(Repeat(Shared(2), 1000));
  auto book = HandMade(rows, "<si><t>name</t></si><si><t>qty</t></si><si><t>" + Repeat("x", 1 << 20) + "</t></si>");
  // Assigning a new string releases the buffer of about 6 MB, which clear() would usually keep,
  // before memory is measured.
  rows = std::string();
  // The repeated XML compresses to less than 64 KiB, so the size of the upload says nothing about
  // the amount of text in it.
  ASSERT_LT(std::filesystem::file_size(book), 64u << 10);
  long before = PeakKilobytes();
  EXPECT_EQ(Import({{"name", "importItem"}, {"sheetname", "Sheet1"}, {"importParams", "name,qty"}}, Spooled(book)),
            R"({"code":200,"data":"cell A3 holds more than 32767 characters)"
            R"(（已运行1行，其中导入1行，其后的行未运行）","msg":"fail"})");
  EXPECT_LT(PeakKilobytes() - before, 32 * 1024);
  // The row imported before the refusal stays; nothing is rolled back.
  EXPECT_EQ(Column("SELECT name FROM item WHERE id > 5"), std::vector<std::string>{"ok1"});
}

TEST_F(ImportTest, TheBoundsOfTheTextOfOneImport) {
  // Under a limit of 1 MiB: a header of 7 bytes, then rows of 3 bytes and 16 cells of a shared
  // string of 32767 bytes (524,275 bytes a row): two rows fit, the third does not.
  const std::string pad = Repeat(Shared(2), 16);
  const std::string shared = "<si><t>name</t></si><si><t>qty</t></si><si><t>" + Repeat("p", 32767) + "</t></si>";
  const std::string header = RowOf(Shared(0) + Shared(1));
  // The name is two bytes and the number one, then come 16 x 32767 = 524,272. Header and two rows
  // make 7 + 2 x 524,275 = 1,048,557, which is 19 bytes under the limit. The third row's name and
  // number take 3 of those, so its first padded cell, C4, is the one that goes over.
  auto padded = [&pad](const std::string& name) { return RowOf(Inline(name) + Inline("1") + pad); };
  struct Case {
    const char* what;
    std::string rows;
    std::string import_params;
    std::int64_t limit_mb;
    std::string answer;
  };
  // The last case reads only 32,774 bytes but binds the same cell for 40 names: 40 x 32767 =
  // 1,310,680, over the limit of 1,048,576. Text read and text bound are therefore held to the
  // limit separately, and the row is refused before it runs.
  const Case cases[] = {
      {"a cell at the format's limit", header + RowOf(Inline(Repeat("n", 32767)) + Inline("1")), "name", 1,
       R"({"code":200,"data":{"err_count":0,"result":[],"success":1},"msg":"ok"})"},
      {"a cell past it", header + RowOf(Inline("r2") + Inline("1")) + RowOf(Inline(Repeat("中", 32768))), "name", 1,
       R"({"code":200,"data":"cell A3 holds more than 32767 characters（已运行1行，其中导入1行，其后的行未运行）",)"
       R"("msg":"fail"})"},
      {"the text read within the limit", header + padded("r2") + padded("r3"), "name", 1,
       R"({"code":200,"data":{"err_count":0,"result":[],"success":2},"msg":"ok"})"},
      {"the text read past the limit", header + padded("r2") + padded("r3") + padded("r4"), "name", 1,
       R"({"code":200,"data":"the text of the cells read exceeds 1048576 bytes at cell C4)"
       R"(（已运行2行，其中导入2行，其后的行未运行）","msg":"fail"})"},
      {"a limit not above 0 is 64 MiB", header + padded("r2") + padded("r3") + padded("r4"), "name", 0,
       R"({"code":200,"data":{"err_count":0,"result":[],"success":3},"msg":"ok"})"},
      {"one cell bound past the limit", header + RowOf(Inline(Repeat("n", 32767))), Repeat("name,", 40), 1,
       R"({"code":200,"data":"the cell text bound for the statement exceeds 1048576 bytes at row 2)"
       R"(（已运行0行，其中导入0行，其后的行未运行）","msg":"fail"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    settings().server.ImportTextLimit = c.limit_mb;
    EXPECT_EQ(Import({{"name", "importEcho"}, {"sheetname", "Sheet1"}, {"importParams", c.import_params}},
                     InMemory(HandMade(c.rows, shared))),
              c.answer);
  }
}

TEST_F(ImportTest, AFailedRowKeepsABoundedPartOfItsInput) {
  // Takes the three columns and the login name and returns no msg, so both rows fail and leave a
  // record.
  testdb::Run(schema_, {"INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES"
                        " ('importThree', 'SELECT ? AS a, ? AS b, ? AS c, ? AS who', '', 1)"});
  // 4096 bytes a record, in the order of the titles: 32 for each column, its title and as much of
  // its cell as is left.
  auto book = HandMade(RowOf(Inline("a") + Inline("b") + Inline("c")) +
                           RowOf(Inline(Repeat("中", 2000)) + Inline(Repeat("y", 32767)) + Inline("z")) +
                           RowOf(Inline("short") + Inline("") + Inline("z")),
                       "");
  auto answer = nlohmann::json::parse(
      Import({{"name", "importThree"}, {"sheetname", "Sheet1"}, {"importParams", "a,b,c"}}, InMemory(book)));
  ASSERT_EQ(answer["data"]["err_count"], 2) << answer.dump();
  // 4063 bytes left for the cell of "a", cut before the character that does not fit whole; the
  // one byte left is too little for "b".
  EXPECT_EQ(answer["data"]["result"][0],
            (nlohmann::json{{"a", Repeat("中", 1354)}, {"error_msg", "导入语句没有返回msg"}, {"input", ""}}));
  // Each record has its own budget, so the long row before does not cut this one. Here b was an
  // empty cell and is kept as an empty text, unlike the b left out above.
  EXPECT_EQ(
      answer["data"]["result"][1],
      (nlohmann::json{{"a", "short"}, {"b", ""}, {"c", "z"}, {"error_msg", "导入语句没有返回msg"}, {"input", ""}}));
}

}  // namespace

// A list of more names than a sheet has columns is refused before the statement is looked up or
// run; the most a sheet holds still runs.
TEST_F(ImportTest, ImportParamsPastTheColumnsOfASheetAreRefusedFirst) {
  auto book = Workbook("s", {{"name", "qty"}, {"n1", "1"}});
  const std::string refused =
      R"({"code":200,"data":"importParams 超过 16384 个列名（工作表的列数上限）","msg":"fail"})";
  // 16384 commas separate 16385 empty names, one too many. An unknown statement would otherwise
  // show up as a row error, so this answer proves that the list is checked first.
  EXPECT_EQ(Import({{"name", "nosuch"}, {"sheetname", "s"}, {"importParams", std::string(16384, ',')}}, InMemory(book)),
            refused);
  EXPECT_EQ(Import({{"name", "importItem"}, {"sheetname", "s"}, {"importParams", "name,qty" + std::string(16383, ',')}},
                   InMemory(book)),
            refused);
  // importItem would have inserted n1, so the unchanged count shows that it did not run.
  EXPECT_EQ(Column("SELECT COUNT(*) FROM item"), std::vector<std::string>{"5"});
  // Two names and 16382 further commas make exactly 16384 names, which is allowed.
  const std::string most = "name,qty" + std::string(16382, ',');
  // importEcho takes just two values, so its row may well fail; all that is checked is that the
  // list itself is not refused.
  EXPECT_THAT(Import({{"name", "importEcho"}, {"sheetname", "s"}, {"importParams", most}}, InMemory(book)),
              ::testing::Not(::testing::HasSubstr("16384")));
}
