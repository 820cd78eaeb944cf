// The generic read handlers through the service's router against the real database.
#include <gtest/gtest.h>

#include <filesystem>

#include "data_api/data_api_fixture.hpp"
#include "data_api/read_xlsx.hpp"

namespace {

using data_api_test::DataApiTest;

// One row of the table test. The trailing flags are given by position in the order fail, no_auth,
// token, so false, true, false means a successful request in no-auth mode without a token. An
// empty data with no answer asks for a failure envelope around a text that is not pinned down.
struct ReadCase {
  const char* name;
  std::string path;
  std::string body;
  std::string data;  // the "data" of the answer; msg "ok" unless fail is set
  bool fail = false;
  bool no_auth = false;  // NoAuth = 1
  bool token = true;     // send a token
  // A value here replaces the envelope check, and the text 404 page not found also switches the
  // expected status to 404.
  std::string answer{};  // the whole answer, when it is no result envelope of code 200
};

// gtest finds this through the type's namespace and prints the case name on failure instead of the
// raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

std::string Envelope(const std::string& data, bool fail) {
  return R"({"code":200,"data":)" + data + R"(,"msg":")" + (fail ? "fail" : "ok") + R"("})";
}

const std::string kAuth = "/authdata/GetDataByName";
// The items with a qty of at least 4, unpaged: pageSize is 0, and pageNum and pages are left out.
const std::string kTop2 = R"({"code":0,"list":[{"id":4,"name":"d","qty":4},{"id":5,"name":"e","qty":5}],)"
                          R"("message":"ok","pageSize":0,"total":2})";
// pages and total are fixed for page size 2 over the five items: 5 / 2 rounded up is 3.
std::string Page(const std::string& rows, int page_num) {
  return R"({"code":0,"list":[)" + rows + R"(],"message":"ok","pageNum":)" + std::to_string(page_num) +
         R"(,"pageSize":2,"pages":3,"total":5})";
}
const std::string kPage1 = Page(R"({"id":1,"name":"a","qty":1},{"id":2,"name":"b","qty":2})", 1);
const std::string kPage2 = Page(R"({"id":3,"name":"c","qty":3},{"id":4,"name":"d","qty":4})", 2);
std::string Who(const std::string& who) {
  return R"({"code":0,"list":[{"pasture":"3","who":")" + who + R"("}],"message":"ok","pageSize":0,"total":1})";
}

// A getItems body whose parammaps also holds arrays inside one another: the body nests
// arrays + 2 deep.
std::string DeepParammaps(std::size_t arrays) {
  // The body object and parammaps are the other two levels: 510 arrays reach 512 and are still
  // accepted, 511 reach 513 and the body is refused.
  return R"({"name":"getItems","parammaps":{"minQty":4,"deep":)" + std::string(arrays, '[') + std::string(arrays, ']') +
         "}}";
}

// An unknown or disabled statement and an unreadable body share one answer, null with msg ok.
// offset is a page number, not a row offset: offset 2 with pagecount 2 gives rows 3 and 4, and an
// offset that is missing or no whole number falls back to page 1. parammaps wins over params, so
// minQty 4 beats the positional 1. The openapi route appends OPEN to the name before the lookup,
// so getItems finds getItemsOPEN, whose rows lack qty, and getItemsOPEN itself finds nothing.
std::vector<ReadCase> Cases() {
  return {
      {"unknown statement", kAuth, R"({"name":"nosuch"})", "null"},
      {"body nested 512 deep", kAuth, DeepParammaps(510), kTop2},
      {"body nested 513 deep reads as not JSON", kAuth, DeepParammaps(511), "null"},
      {"body nested 60000 deep without a token", "/openapi/GetDataByName",
       R"({"name":)" + std::string(60000, '[') + std::string(60000, ']') + "}", "null", false, false, false},
      {"disabled statement", kAuth, R"({"name":"disabledOne"})", "null"},
      {"body not JSON", kAuth, "{", "null"},
      {"body an array", kAuth, R"([{"name":"getItems"}])", "null"},
      {"by name", kAuth, R"({"name":"getItems","parammaps":{"minQty":4}})", kTop2},
      {"by position", kAuth, R"({"name":"getItems","params":["4"]})", kTop2},
      {"parammaps before params", kAuth, R"({"name":"getItems","parammaps":{"minQty":4},"params":[1]})", kTop2},
      {"returntype xlsx elsewhere unknown", kAuth, R"({"name":"getItems","returntype":"other","params":[4]})", kTop2},
      {"login name bound", kAuth, R"({"name":"whoAmI","parammaps":{"pastureId":3}})", Who("alice")},
      {"client login name ignored", kAuth, R"({"name":"whoAmI","parammaps":{"pastureId":3,"jwt_username":"eve"}})",
       Who("alice")},
      {"client login name by position ignored", kAuth, R"({"name":"whoAmI","params":[3,"eve"]})", Who("alice")},
      {"thi group", "/thi/GetDataByName", R"({"name":"whoAmI","parammaps":{"pastureId":3}})", Who("alice")},
      {"no-auth data group", "/data/GetDataByName", R"({"name":"whoAmI","parammaps":{"pastureId":3}})", Who(""), false,
       true, false},
      {"no-auth data group ignores a client login name", "/data/GetDataByName",
       R"({"name":"whoAmI","params":[3,"eve"]})", Who(""), false, true, false},
      {"openapi", "/openapi/GetDataByName", R"({"name":"whoAmI","parammaps":{"pastureId":3}})", Who(""), false, false,
       false},
      {"openapi reaches only OPEN statements", "/openapi/GetDataByName", R"({"name":"echo","params":[1]})", "null",
       false, false, false},
      {"openapi suffixes an OPEN name again", "/openapi/GetDataByName", R"({"name":"getItemsOPEN","params":[1]})",
       "null", false, false, false},
      {"openapi ignores total3", "/openapi/GetDataByName",
       R"({"name":"getItems","getTotal":"total3","parammaps":{"minQty":4}})",
       R"({"code":0,"list":[{"id":4,"name":"d"},{"id":5,"name":"e"}],"message":"ok","pageSize":0,"total":2})", false,
       false, false},
      {"list shape", kAuth, R"({"name":"getItems","returntype":"list","params":[4]})",
       R"({"code":0,"lists":{"id":[4,5],"name":["d","e"],"qty":[4,5]},"message":"ok","pageNum":1,"pageSize":1000,"pages":1,"total":2})"},
      {"listlist shape", kAuth, R"({"name":"getItems","returntype":"listlist","offset":1,"pagecount":1,"params":[4]})",
       R"({"code":0,"columnsname":["id","name","qty"],"list":[[4,"d",4]],"message":"ok","pageNum":1,"pageSize":1,"pages":1,"total":1})"},
      {"page given as a number", kAuth, R"({"name":"getItems","offset":2,"pagecount":2,"params":[0]})", kPage2},
      {"page given as a text", kAuth, R"({"name":"getItems","offset":"2","pagecount":"2","params":[0]})", kPage2},
      {"page 2.5 is the first", kAuth, R"({"name":"getItems","offset":2.5,"pagecount":2,"params":[0]})", kPage1},
      {"page abc is the first", kAuth, R"({"name":"getItems","offset":"abc","pagecount":2,"params":[0]})", kPage1},
      {"no page is the first", kAuth, R"({"name":"getItems","pagecount":2,"params":[0]})", kPage1},
      {"total3", kAuth, R"({"name":"getItems","getTotal":"total3","offset":1,"pagecount":2,"params":[0]})",
       R"({"total3":5})"},
      {"GetAccount ignores total3", "/authdata/GetAccount",
       R"({"name":"getItems","getTotal":"total3","parammaps":{"minQty":4}})", kTop2},
      {"failing statement, translated", kAuth, R"({"name":"badColumn"})", R"("没有这个字段")", true},
      {"failing statement with total3", kAuth, R"({"name":"badColumn","getTotal":"total3"})", R"("没有这个字段")",
       true},
      {"refused statement", kAuth, R"({"name":"twoStatements"})", R"("can not have ;")", true},
      {"too many arguments", kAuth, R"({"name":"echo","params":[1,2]})", "", true},
      {"no token", kAuth, R"({"name":"getItems"})", "", false, false, false,
       R"({"code":400,"data":null,"msg":"登录超时"})"},
      {"data group only in no-auth mode", "/data/GetDataByName", R"({"name":"getItems"})", "", false, false, false,
       "404 page not found"},
      {"getdata only in no-auth mode", "/data/getdata", R"({"sql":"SELECT 1 AS one"})", "", false, false, false,
       "404 page not found"},
      {"getdata", "/data/getdata", R"({"sql":"SELECT id FROM item WHERE id < 3 ORDER BY id","returntype":"xlsx"})",
       R"({"code":0,"list":[{"id":1},{"id":2}],"message":"ok","pageSize":0,"total":2})", false, true, false},
      {"getdata paged", "/data/getdata", R"({"sql":"SELECT id FROM item ORDER BY id","offset":3,"pagecount":2})",
       R"({"code":0,"list":[{"id":5}],"message":"ok","pageNum":3,"pageSize":2,"pages":3,"total":5})", false, true,
       false},
      {"getdata failing", "/data/getdata", R"({"sql":"SELECT nosuch FROM item"})",
       R"("Error 1054: Unknown column 'nosuch' in 'SELECT'")", true, true, false},
  };
}

class ReadTable : public DataApiTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTable, AnswersExactly) {
  const auto& c = GetParam();
  // The key is the server's whole message, with its quotes doubled for SQL. badColumn is then
  // answered with the translation, while the getdata case with the same error still expects the
  // English text, so that route does not translate.
  testdb::Run(schema_, {"INSERT INTO err_msg (err, msg) VALUES "
                        "('Error 1054: Unknown column ''nosuch'' in ''SELECT''', '没有这个字段')"});
  // Set for both values and before Post, so that a case does not lean on the default.
  settings().server.NoAuth = c.no_auth ? 1 : 0;
  auto ctx = Post(c.path, c.body, c.token);
  std::string body = testreq::Body(ctx);
  // A failing statement and a missing token keep HTTP status 200 and show in the body alone; a
  // route that is not registered gives 404.
  EXPECT_EQ(ctx.response.status, c.answer == "404 page not found" ? 404 : 200);
  if (!c.answer.empty()) {
    EXPECT_EQ(body, c.answer);
  } else if (c.data.empty()) {  // the database client's own wording
    // rfind with position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(body.rfind(R"({"code":200,"data":")", 0), 0u) << body;
    EXPECT_NE(body.find(R"(","msg":"fail"})"), std::string::npos) << body;
  } else {
    EXPECT_EQ(body, Envelope(c.data, c.fail));
  }
}

INSTANTIATE_TEST_SUITE_P(Bodies, ReadTable, ::testing::ValuesIn(Cases()), [](const auto& test_info) {
  // gtest allows only letters, digits and underscores here and needs unique names. The case "page
  // 2.5 is the first" becomes page_2_5_is_the_first, so two cases must differ in more than
  // punctuation.
  std::string name = test_info.param.name;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

TEST_F(DataApiTest, ReadLogsTheRequestWithSecretsMaskedAndPrintsThePartClass) {
  Answer(kAuth, R"({"name":"login","parammaps":{"name":"a","password":"hunter2","partClass":"P7"}})");
  EXPECT_EQ(console_.rfind("P7\n", 0), 0u) << console_;
  std::string log = Log();
  // The logged object is written out anew with sorted keys, so partClass comes before password
  // although the request had them the other way round.
  EXPECT_NE(log.find(R"(login {"name":"a","partClass":"P7","password":"***"}])"), std::string::npos) << log;
  EXPECT_NE(log.find("[GetDataByName map[jwt_username:alice] 192.0.2.7 login"), std::string::npos) << log;
  EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;

  // By position there is no key next to the value, yet the second one has to be masked while the
  // first stays readable.
  Answer(kAuth, R"({"name":"login","params":["a","hunter3"]})");
  EXPECT_NE(Log().find("login [a ***]]"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("hunter3"), std::string::npos);
}

TEST_F(DataApiTest, QuietNamesAreNotLoggedButFailuresAre) {
  Answer(kAuth, R"({"name":"getNoMesList","parammaps":{"id":1}})");
  // Checked before badColumn is posted, because that request adds to the log.
  EXPECT_EQ(Log().find("[INFO]"), std::string::npos) << Log();
  EXPECT_EQ(console_.rfind("\n", 0), 0u) << "an empty partClass line";
  Answer(kAuth, R"({"name":"badColumn"})");
  EXPECT_NE(Log().find("[GetDataByName  err:  Error 1054"), std::string::npos) << Log();
}

TEST_F(DataApiTest, WorkbookAnswer) {
  // Page 2 with one row a page would be item 5 alone; the workbook must still hold both matching
  // rows.
  auto ctx = Post(kAuth, R"({"name":"getItems","returntype":"xlsx","offset":2,"pagecount":1,"params":[4]})");
  EXPECT_EQ(ctx.response.status, 200);
  EXPECT_EQ(testreq::Header(ctx, "Content-Type"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_EQ(testreq::Header(ctx, "Content-Disposition"), "attachment; filename=Workbook.xlsx");
  EXPECT_EQ(testreq::Header(ctx, "Content-Transfer-Encoding"), "binary");
  const auto* span = std::get_if<http::FileSpan>(&ctx.response.body);
  ASSERT_NE(span, nullptr);
  // The span must cover the whole file, otherwise a cut-off workbook would go out.
  EXPECT_EQ(span->length, std::filesystem::file_size(span->path));
  // All rows, paging aside, read back by an independent reader.
  EXPECT_EQ(restful_test::ReadWorkbook(span->path)["rows"],
            nlohmann::json::parse(R"([["id","name","qty"],["4","d","4"],["5","e","5"]])"));
  // Copied first, because span points into ctx.response, which the next line replaces.
  auto path = span->path;
  ctx.response = {};
  EXPECT_FALSE(std::filesystem::exists(path)) << "the file goes with the answer";

  auto failed = Post(kAuth, R"({"name":"badColumn","returntype":"xlsx"})");
  EXPECT_EQ(testreq::Body(failed),
            R"({"code":200,"data":"Error 1054: Unknown column 'nosuch' in 'SELECT'","msg":"fail"})");
  EXPECT_EQ(testreq::Header(failed, "Content-Disposition"), "");

  // A result wider than a sheet is the statement's failure, before any workbook goes out.
  std::string wide = "SELECT 1";
  // The first 1 and 16384 repeats make 16385 columns, one more than a sheet holds.
  for (int i = 1; i < 16385; ++i) wide += ",1";
  testdb::Run(schema_, {"INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES ('wide', '" + wide + "', '', 1)"});
  auto refused = Post(kAuth, R"({"name":"wide","returntype":"xlsx"})");
  EXPECT_EQ(testreq::Body(refused),
            R"({"code":200,"data":"the result has 16385 columns, more than the 16384 a sheet holds","msg":"fail"})");
  EXPECT_EQ(testreq::Header(refused, "Content-Disposition"), "");
}

}  // namespace
