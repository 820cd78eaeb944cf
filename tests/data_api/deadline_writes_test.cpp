// A write whose request's deadline passes while another session holds its row: answered as
// failed on every write road, and never applied once the row is free.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/request_scope.hpp"
#include "data_api/data_api_fixture.hpp"
#include "http/request_decode.hpp"
#include "setting/tempdir.hpp"
#include "support/row_lock.hpp"
#include "workbook/writer.hpp"

namespace {

namespace fs = std::filesystem;

// All three statements aim at the same change: item 'a', whose qty starts at 1, would get 99.
// setQtyOf takes both values as parameters, setQtyOfA has them written in because the upload
// request carries none, and importQty goes through the procedure, whose UPDATE uses q and n but
// not who. Each ends in an UPDATE item, the text the test looks for among running statements.
const std::vector<std::string> kLockedWrites = {
    "CREATE PROCEDURE set_qty(IN q VARCHAR(20), IN n VARCHAR(50), IN who VARCHAR(50)) BEGIN"
    " UPDATE item SET qty = q WHERE name = n; SELECT 'success' AS msg; END",
    "INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES"
    " ('setQtyOf', 'UPDATE item SET qty = ? WHERE name = ?', 'qty,item', 1),"
    " ('setQtyOfA', 'UPDATE item SET qty = 99 WHERE name = ''a''', '', 1),"
    " ('importQty', 'CALL set_qty(?, ?, ?)', 'unused', 1)",
};

// The request is built by a function because ImportExcel needs a workbook in the running test's
// own directory; the other roads ignore dir.
struct Road {
  std::string name;
  std::function<http::Context(const fs::path& dir)> request;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the
// parameter's raw bytes.
void PrintTo(const Road& road, std::ostream* os) { *os << road.name; }

http::Context Json(const std::string& path, const std::string& body) {
  auto ctx = testreq::Request("POST", path, {{"Content-Type", "application/json"}});
  ctx.body = body;
  return ctx;
}

http::Context Form(const std::string& path, const std::string& form) {
  auto ctx = testreq::Request("POST", path, {{"Content-Type", "application/x-www-form-urlencoded"}});
  ctx.body = form;
  http::DecodeFields(ctx);
  return ctx;
}

http::Context Upload() {
  auto ctx =
      testreq::Request("POST", "/authdata/upload/1/manuals", {{"Content-Type", "multipart/form-data; boundary=x"}});
  // The statement is named in the optname header here, not in the body or a form field. The short
  // text and the .txt name fit the FileMaxSize and FileAllowType set in SetUp, so that the upload
  // gets as far as the locked row.
  ctx.headers.emplace("optname", "setQtyOfA");
  http::FormFile file;
  file.field = "file";
  file.filename = "a.txt";
  file.data = "milking parlour manual";
  file.size = file.data.size();
  ctx.files.push_back(std::move(file));
  return ctx;
}

http::Context Import(const fs::path& dir) {
  const auto book = dir / "rows.xlsx";
  auto writer = workbook::Writer::Create(book, "Sheet1");
  EXPECT_TRUE(writer);
  const std::vector<std::vector<std::string>> rows = {{"qty", "item"}, {"99", "a"}};
  for (std::uint32_t r = 0; r < rows.size(); ++r)
    for (std::uint16_t c = 0; c < rows[r].size(); ++c) EXPECT_FALSE(writer->WriteText(r, c, rows[r][c]));
  // Close comes before file_size and DecodeRequest, which need the finished workbook on disk: row
  // 0 holds the column names, row 1 the values 99 and a.
  EXPECT_FALSE(writer->Close());
  auto ctx = testreq::Request("POST", "/authdata/ImportExcel", {{"Content-Type", "multipart/form-data; boundary=b"}});
  ctx.form = {{"name", "importQty"}, {"sheetname", "Sheet1"}, {"importParams", "qty,item"}};
  http::FormFile file;
  file.field = "file";
  file.filename = "rows.xlsx";
  file.spool = book;
  file.size = fs::file_size(book);
  ctx.files.push_back(std::move(file));
  EXPECT_FALSE(http::DecodeRequest(ctx));
  return ctx;
}

const std::string kSetA = R"("qty":99,"item":"a")";

const std::vector<Road> kRoads = {
    {"PostDataByName",
     [](const fs::path&) {
       return Json("/authdata/PostDataByName", R"({"name":"setQtyOf","parammaps":{)" + kSetA + "}}");
     }},
    {"PostDataByNames",
     [](const fs::path&) {
       return Json("/authdata/PostDataByNames", R"({"array":[{"name":"setQtyOf","parammaps":{)" + kSetA + "}}]}");
     }},
    {"PostDataByNameForm",
     [](const fs::path&) { return Form("/authdata/PostDataByNameForm", "name=setQtyOf&qty=99&item=a"); }},
    {"UploadRecord", [](const fs::path&) { return Upload(); }},
    {"ImportExcel", [](const fs::path& dir) { return Import(dir); }},
    {"ExecDataByConfig",
     [](const fs::path&) {
       return Json("/authdata/ExecDataByConfig",
                   R"({"data":[{"name":"setQtyOf","type":"e","parammaps":{)" + kSetA + "}}]}");
     }},
};

class DeadlineWrites : public data_api_test::DataApiTest, public ::testing::WithParamInterface<Road> {
 protected:
  void SetUp() override {
    DataApiTest::SetUp();
    testdb::Run(schema_, kLockedWrites);
    auto options = testdb::Options(schema_);
    // With a one-second timeout, a write that waits on the lock meets its deadline quickly.
    // UseEngine has to come before Send, which builds the router from Services().
    options.request_timeout = std::chrono::seconds(1);
    UseEngine(db_driver::Engine::Create(options).value());
    auto& app = settings().app;
    app.FileSavePath = "uploads/file/";
    app.FileMaxSize = 1000;
    app.FileAllowType = {".txt"};
    fs::create_directories(fs::path(settings().current_path) / "uploads");
  }

  // The request as the server runs it: admitted, then handled within its deadline.
  std::string Send(http::Context ctx) {
    ctx.headers.emplace("token", Token());
    auto router = routers::InitRouter(Services()).value();
    router.Admit(ctx);
    ::testing::internal::CaptureStdout();
    app::HandleRequest(router, ctx);
    console_ = ::testing::internal::GetCapturedStdout();
    return testreq::Body(ctx);
  }

  testing_support::TempDir dir_;
};

TEST_P(DeadlineWrites, OnALockedRowFailAndAreNeverApplied) {
  testdb::RowLock lock(schema_, "SELECT qty FROM item WHERE name = 'a' FOR UPDATE");
  const auto answer = Send(GetParam().request(dir_.path()));
  EXPECT_NE(answer.find("ran out"), std::string::npos) << answer;
  // Checked while the lock is still held: an UPDATE left waiting in the server would go through as
  // soon as Release frees the row and turn the 1 into 99.
  EXPECT_EQ(testdb::StillRunning(schema_, "UPDATE item"), 0);
  lock.Release();
  EXPECT_EQ(Column("SELECT qty FROM item WHERE name = 'a'"), std::vector<std::string>{"1"});
}

// A road added to kRoads gets the test by itself. Its name becomes part of the test's name, so it
// must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(EveryWriteRoad, DeadlineWrites, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& road) { return road.param.name; });

}  // namespace
