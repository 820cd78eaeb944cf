// ImportExcel through the service's router: uploaded sheets run row by row through a procedure
// of the real database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "api/data_api_fixture.hpp"
#include "http/request_decode.hpp"
#include "restful/errmsg.hpp"
#include "setting/tempdir.hpp"
#include "util/workbook/writer.hpp"

namespace {

using Sheet = std::vector<std::vector<std::string>>;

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

// Each test writes its own workbooks, sends them with Import and compares the whole JSON answer as
// text, then looks at the item table for what was really stored. Import replaces console_ on each
// call, so a check of the printed output belongs right after the call it is about.
class ImportTest : public data_api_test::DataApiTest {
 protected:
  // kImportSchema inserts into apisql and err_msg without creating them, so the base's set-up has
  // to come first.
  void SetUp() override {
    DataApiTest::SetUp();
    testdb::Run(schema_, kImportSchema);
  }
  // The wait stands before the base's teardown, so that recordings still under way end while the
  // database set-up is in place.
  void TearDown() override {
    restful::WaitErrmsgRecordings();
    DataApiTest::TearDown();
  }

  // A workbook of one sheet, written by the service's own workbook writer.
  std::filesystem::path Workbook(const std::string& sheet_name, const Sheet& rows) {
    // The counter rises before use, so the first book is book1.xlsx; a test that writes several
    // books in a loop gets a new file for each.
    auto path = dir_.path() / ("book" + std::to_string(++books_) + ".xlsx");
    auto writer = util::workbook::Writer::Create(path, sheet_name);
    EXPECT_TRUE(writer);
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (std::size_t c = 0; c < rows[r].size(); ++c)
        if (!rows[r][c].empty()) {
          // An empty string in the sheet writes no cell. In {"x2", "", "1"} the gap lies before a
          // later cell and reads back as empty text, while {"x3"} simply ends after its first
          // cell. Row and column count from 0. The writer's calls return something that is true on
          // failure, hence EXPECT_FALSE.
          EXPECT_FALSE(writer->WriteText(static_cast<std::uint32_t>(r), static_cast<std::uint16_t>(c), rows[r][c]));
        }
    // The writer is closed before the path is handed out, because the callers read the file or
    // take its size at once.
    EXPECT_FALSE(writer->Close());
    return path;
  }

  // The upload as it looks when its bytes are held in data; spool stays unset. The file is opened
  // as binary because a workbook is a zip archive, which newline translation would damage.
  static http::FormFile InMemory(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    http::FormFile file;
    file.field = "file";
    file.filename = "import.xlsx";
    file.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    file.size = file.data.size();
    return file;
  }
  // The other form of upload: data stays empty and spool names the file on disk, so size has to
  // come from the file system. The file must outlive the request, which it does as part of dir_.
  static http::FormFile Spooled(const std::filesystem::path& path) {
    http::FormFile file;
    file.field = "file";
    file.filename = "import.xlsx";
    file.spool = path;
    file.size = std::filesystem::file_size(path);
    return file;
  }

  // Sends one POST through a newly built router and returns the body of the answer. With
  // std::nullopt for file the request carries no upload at all; with_token false leaves the token
  // header out.
  std::string Import(const std::multimap<std::string, std::string>& form, std::optional<http::FormFile> file,
                     const std::string& path = "/authdata/ImportExcel", bool with_token = true) {
    auto router = routers::InitRouter();
    auto ctx = testreq::Request("POST", path, {{"Content-Type", "multipart/form-data; boundary=b"}});
    if (with_token) ctx.headers.emplace("token", Token());
    ctx.form = form;
    if (file) ctx.files.push_back(std::move(*file));
    EXPECT_FALSE(http::DecodeRequest(ctx));  // the query's fields join the form as the server has them
    ::testing::internal::CaptureStdout();
    // Standard output is captured around this call alone, so console_ holds what the handler
    // printed and nothing from the set-up.
    router.Handle(ctx);
    console_ = ::testing::internal::GetCapturedStdout();
    return testreq::Body(ctx);
  }

  testing_support::TempDir dir_;
  int books_ = 0;
};

// Five data rows give one success and four errors, and a failed row does not stop those after it.
// The third header, " qty ", is not taken for "qty": the first row stores 5 and not 99.
TEST_F(ImportTest, RunsEveryRowAndReportsTheFailedOnes) {
  auto book = Workbook("设备", {
                                   {"name", "qty", " qty ", "name"},
                                   {"x1", "5", "99", "y1"},  // the rightmost "name" column binds
                                   {"x2", "", "1"},          // an empty cell binds its empty text
                                   {"x3"},                   // a short row binds NULL
                                   {"a", "1", "", "a"},      // a duplicate of an existing item
                                   {"caps", "2"},            // "Success" is no success
                               });
  // The blanks around " name " in importParams are trimmed, as the keys of the reported rows show.
  // Row x2 reports qty as empty text, while x3 has no qty member at all. The procedure's "Success"
  // differs from "success" in case, so the row counts as failed and its text is replaced through
  // the err_msg entry.
  EXPECT_EQ(Import({{"name", "importItem"}, {"sheetname", "设备"}, {"importParams", " name ,qty"}}, InMemory(book)),
            R"({"code":200,"data":{"err_count":4,"result":[)"
            R"({"error_msg":"数量为空：x2","input":"","name":"x2","qty":""},)"
            R"({"error_msg":"数量为空：x3","input":"","name":"x3"},)"
            R"({"error_msg":"Error 1062: Duplicate entry 'a' for key 'uk_name'","input":"","name":"a","qty":"1"},)"
            R"({"error_msg":"结果不是success","input":"","name":"caps","qty":"2"}],"success":1},"msg":"ok"})");
  // The table starts with five items, so id > 5 picks what the import added. The owner alice is
  // the token's login name, bound after the listed parameters.
  EXPECT_EQ(Column("SELECT CONCAT(name, ':', qty, ':', owner) FROM item WHERE id > 5"),
            std::vector<std::string>{"y1:5:alice"});
  // Six numbers for six sheet rows, the header being 0.
  EXPECT_NE(console_.find("0\t1\t2\t3\t4\t5\t\n"), std::string::npos) << console_;
  EXPECT_NE(Log().find("[ImportExcel  map[jwt_username:alice] 192.0.2.7 importItem]"), std::string::npos) << Log();
}

// The statement and sheet names come from the query, importParams from the form.
TEST_F(ImportTest, FieldsMayComeFromTheQueryAndDataHasNoLoginName) {
  setting::ServerSetting.NoAuth = 1;
  auto book = Workbook("s", {{"name", "qty"}, {"q1", "3"}});
  EXPECT_EQ(
      Import({{"importParams", "name,qty"}}, Spooled(book), "/data/ImportExcel?name=importItem&sheetname=s", false),
      R"({"code":200,"data":{"err_count":0,"result":[],"success":1},"msg":"ok"})");
  // CONCAT gives NULL if any argument is NULL, so "q1:" proves that the owner was bound as empty
  // text and not as NULL.
  EXPECT_EQ(Column("SELECT CONCAT(name, ':', owner) FROM item WHERE id > 5"), std::vector<std::string>{"q1:"});
}

// A missing sheet and a sheet with just a header both count as success with nothing done. An
// unknown statement or one without a msg column is reported for the row, while the envelope still
// says ok.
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
  // Still the five items of the set-up: no case has inserted anything.
  EXPECT_EQ(Column("SELECT COUNT(*) FROM item"), std::vector<std::string>{"5"});
}

TEST_F(ImportTest, RefusesUploadsThatAreNoWorkbook) {
  EXPECT_EQ(Import({{"name", "importItem"}, {"sheetname", "s"}}, std::nullopt),
            R"({"code":200,"data":"http: no such file","msg":"fail"})");
  auto text = dir_.path() / "items.csv";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before InMemory reads it.
  std::ofstream(text) << "name,qty\nx,1\n";
  auto answer = Import({{"name", "importItem"}, {"sheetname", "s"}}, InMemory(text));
  // Start and end are matched apart, which leaves the detail after "not a workbook" open.
  EXPECT_THAT(answer, ::testing::StartsWith(R"({"code":200,"data":"not a workbook)"));
  EXPECT_THAT(answer, ::testing::EndsWith(R"(","msg":"fail"})"));
}

// The limit of 10000 rows includes the header, which leaves 9999 to import. The two rows beyond it
// raise err_count to 2 but share a single result entry. importEcho merely selects its values, so
// no item is stored.
TEST_F(ImportTest, RowsPastTheLimitAreReportedNotImported) {
  Sheet rows{{"v"}};
  for (int i = 1; i <= 10001; ++i) rows.push_back({std::to_string(i)});
  auto book = Workbook("s", rows);  // 10,002 rows: the header, 9,999 imported, 2 past the limit
  EXPECT_EQ(Import({{"name", "importEcho"}, {"sheetname", "s"}, {"importParams", "v"}}, Spooled(book)),
            R"({"code":200,"data":{"err_count":2,"result":[{"error_msg":"超过10000行，未导入","input":""}],)"
            R"("success":9999},"msg":"ok"})");
}

}  // namespace
