// The form handlers through the service's router against the real database.
#include <gtest/gtest.h>

#include "data_api/tree_fixture.hpp"
#include "http/request_decode.hpp"
#include "support/services.hpp"

namespace {

// Each post builds a new router from the current settings, so a setting changed in a test, such as
// NoAuth, takes effect on the next post.
class FormTest : public tree_test::TreeTest {
 protected:
  // Posts an url-encoded form; `target` may carry a query string.
  http::Context PostForm(const std::string& target, const std::string& form, bool with_token = true) {
    auto router = routers::InitRouter(Services()).value();
    auto ctx = testreq::Request("POST", target, {{"Content-Type", "application/x-www-form-urlencoded"}});
    if (with_token) ctx.headers.emplace("token", Token());
    ctx.body = form;
    // The body is set above as plain text, so it and the query string have to be split into fields
    // before the router runs.
    http::DecodeFields(ctx);
    ::testing::internal::CaptureStdout();
    router.Handle(ctx);
    ::testing::internal::GetCapturedStdout();
    return ctx;
  }
  std::string Form(const std::string& target, const std::string& form, bool with_token = true) {
    return testreq::Body(PostForm(target, form, with_token));
  }
};

// The results text goes in as it is, so a caller passes ready JSON, with its quotes if it is a
// string. The code stays 200 and success stays 1 even for failures; message and error_no carry the
// difference.
std::string Envelope(const std::string& message, int error_no, const std::string& results) {
  return R"({"code":200,"errorNo":)" + std::to_string(error_no) + R"(,"message":")" + message + R"(","results":)" +
         results + R"(,"success":1})";
}

// The database's own text for the statement badColumn, quoted.
std::string BadColumn(db_driver::Engine& engine) {
  // Runs the failing query itself and takes the server's message, so the expected text follows the
  // server in use. error() needs the query to fail.
  return '"' + engine.Query("SELECT nosuch FROM item").error().message + '"';
}

// When a name comes in both the query string and the body, the body's value is bound: minQty=5
// beats minQty=1 and leaves one row. The client's own login fields are overruled by the token's
// name. pageNum is checked before pageSize, so abc and x together are answered with the page
// number alone; %2B1 decodes to +1 and passes, which leaves 1.5 as the complaint. With five rows
// and pageSize 2, page 2 holds rows 3 and 4 and pages is 3.
TEST_F(FormTest, ReadAnswersInTheFormEnvelope) {
  struct Case {
    std::string target, form, want;
  };
  const std::string get = "/authdata/GetDataByNameForm";
  const std::vector<Case> cases = {
      {get, "name=getItems&minQty=4",
       Envelope("ok", 0,
                R"({"code":0,"list":[{"id":4,"name":"d","qty":4},{"id":5,"name":"e","qty":5}],"message":"ok",)"
                R"("pageSize":0,"total":2})")},
      {get, "name=getItems&minQty=1&page=1&pageNum=2&pageSize=2",
       Envelope("ok", 0,
                R"({"code":0,"list":[{"id":3,"name":"c","qty":3},{"id":4,"name":"d","qty":4}],"message":"ok",)"
                R"("pageNum":2,"pageSize":2,"pages":3,"total":5})")},
      {get, "name=getItems&minQty=4&page=list",
       Envelope("ok", 0,
                R"({"code":0,"lists":{"id":[4,5],"name":["d","e"],"qty":[4,5]},"message":"ok",)"
                R"("pageNum":1,"pageSize":1000,"pages":1,"total":2})")},
      {get + "?name=getItems&minQty=1", "minQty=5",
       Envelope("ok", 0, R"({"code":0,"list":[{"id":5,"name":"e","qty":5}],"message":"ok","pageSize":0,"total":1})")},
      {get, "name=getItems&page=1&pageNum=abc&pageSize=x", Envelope("fail", 0, R"("页码不是整数")")},
      {get, "name=getItems&page=1&pageNum=1", Envelope("fail", 0, R"("每页行数不是整数")")},
      {get, "name=getItems&page=1&pageNum=%2B1&pageSize=1.5", Envelope("fail", 0, R"("每页行数不是整数")")},
      {get, "name=nosuch&page=1&pageNum=1&pageSize=1", Envelope("ok", 0, R"("后台没有数据接口")")},
      {get, "name=disabledOne", Envelope("ok", 0, R"("后台没有数据接口")")},
      {get, "name=badColumn", Envelope("fail", 1, BadColumn(*engine_))},
      {get, "name=twoStatements", Envelope("fail", 1, R"("can not have ;")")},
      {get, "name=whoForm&JwtUserName=eve",
       Envelope("ok", 0, R"({"code":0,"list":[{"who":"alice"}],"message":"ok","pageSize":0,"total":1})")},
      {get, "name=whoAmI&pastureId=3&jwt_username=eve",
       Envelope("ok", 0, R"({"code":0,"list":[{"pasture":"3","who":"alice"}],"message":"ok","pageSize":0,"total":1})")},
      {"/authdata/PostDataByNameForm", "name=whoForm&JwtUserName=eve",
       Envelope("ok", 0, R"({"LastInsertId":0,"RowsAffected":0,"result":{}})")},
  };
  for (const auto& c : cases) EXPECT_EQ(Form(c.target, c.form), c.want) << c.target << " " << c.form;
  EXPECT_NE(Log().find("[GetDataByNameForm  map[jwt_username:alice] getItems]"), std::string::npos) << Log();
}

TEST_F(FormTest, WriteBindsTheLoginNameAndAnswersFailures) {
  const std::string post = "/authdata/PostDataByNameForm";
  // The first name field both picks the statement and is bound as the item name, so the row reads
  // addItem, 3 and the token's login name.
  EXPECT_EQ(Form(post, "name=addItem&name=ignored&qty=3&jwt_username=eve"),
            Envelope("ok", 0, R"({"LastInsertId":6,"RowsAffected":1,"result":{}})"));
  EXPECT_EQ(Column("SELECT CONCAT(name, qty, owner) FROM item WHERE id = 6"),
            std::vector<std::string>{"addItem3alice"});
  // Needs the row of the post before it: the same item name now breaks the unique key uk_name.
  EXPECT_EQ(Form(post, "name=addItem&qty=3"),
            Envelope("fail", 1, R"("Error 1062: Duplicate entry 'addItem' for key 'uk_name'")"));
  EXPECT_EQ(Form(post, "name=nosuch"), Envelope("ok", 0, R"("后台没有数据接口")"));
  EXPECT_NE(Log().find("[PostDataByNameForm  map[jwt_username:alice] addItem]"), std::string::npos) << Log();
}

TEST_F(FormTest, NoAuthGroupBindsAnEmptyLoginName) {
  // Without NoAuth the /data routes are not there, which gives the plain 404 text instead of an
  // envelope.
  EXPECT_EQ(Form("/data/GetDataByNameForm", "name=whoForm&JwtUserName=eve", false), "404 page not found");
  settings().server.NoAuth = 1;
  EXPECT_EQ(Form("/data/GetDataByNameForm", "name=whoForm&JwtUserName=eve", false),
            Envelope("ok", 0, R"({"code":0,"list":[{"who":""}],"message":"ok","pageSize":0,"total":1})"));
  // A write that changes no row is still answered as ok, with RowsAffected 0.
  EXPECT_EQ(Form("/data/PostDataByNameForm", "name=setQty&qty=8&name=a", false),
            Envelope("ok", 0, R"({"LastInsertId":0,"RowsAffected":0,"result":{}})"));
}

TEST_F(FormTest, TheWorkbookIsNamedAfterTheStatement) {
  auto ctx = PostForm("/authdata/GetDataByNameForm", "name=getItems&minQty=5&page=xlsx");
  EXPECT_EQ(ctx.response.status, 200);
  EXPECT_EQ(testreq::Header(ctx, "Content-Type"), "application/octet-stream");
  EXPECT_EQ(testreq::Header(ctx, "Content-Disposition"), "attachment; filename=getItems.xlsx");
  EXPECT_EQ(testreq::Header(ctx, "Content-Transfer-Encoding"), "binary");
  // testreq::Body gives this marker for an answer sent from a file.
  EXPECT_EQ(testreq::Body(ctx), "<file>");
  // A failing statement is answered with the JSON envelope even though a workbook was asked for.
  EXPECT_EQ(Form("/authdata/GetDataByNameForm", "name=badColumn&page=xlsx"), Envelope("fail", 1, BadColumn(*engine_)));
}

}  // namespace
