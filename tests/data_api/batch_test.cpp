// GetDataByNames and PostDataByNames: batches of independent statements.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data_api/data_api_fixture.hpp"
#include "support/held_port.hpp"

namespace {

using data_api_test::DataApiTest;

// Six elements give five results, because the object without a name and the bare 7 share the empty
// key. A failing statement does not stop the ones after it.
TEST_F(DataApiTest, ReadBatchAnswersOneResultPerName) {
  std::string answer = Answer("/authdata/GetDataByNames", R"([
      {"name":"getItems","parammaps":{"minQty":5},"returntype":"xlsx"},
      {"name":"nosuch"},
      {"name":"badColumn"},
      {"name":"whoAmI","params":[3,"eve"]},
      {"pagecount":1},
      7])");
  // The keys come out sorted, not in the order asked. Only item e has a quantity of at least 5,
  // and the returntype changes nothing here. The client sent "eve" for the login name, but the
  // token's "alice" is bound; the 3 comes back as text because values are bound as strings.
  EXPECT_EQ(answer,
            R"({"code":200,"data":{)"
            R"("":{"code":500,"message":"sql没找到"},)"
            R"("badColumn":{"code":500,"message":"Error 1054: Unknown column 'nosuch' in 'SELECT'"},)"
            R"("getItems":{"code":0,"list":[{"id":5,"name":"e","qty":5}],"message":"ok","pageSize":0,"total":1},)"
            R"("nosuch":{"code":500,"message":"sql没找到"},)"
            R"("whoAmI":{"code":0,"list":[{"pasture":"3","who":"alice"}],"message":"ok","pageSize":0,"total":1}},)"
            R"("msg":"ok"})");
  EXPECT_NE(Log().find("[GetDataByNames map[jwt_username:alice] nosuch 192.0.2.7]"), std::string::npos) << Log();
  EXPECT_NE(Log().find("[GetDataByNames  err:  Error 1054"), std::string::npos) << Log();
}

// A body that is no array, or no JSON, is answered like an empty batch and not as an error.
TEST_F(DataApiTest, ReadBatchOfNoArray) {
  for (const char* body : {"[]", R"({"name":"getItems"})", "nonsense"})
    EXPECT_EQ(Answer("/authdata/GetDataByNames", body), R"({"code":200,"data":{},"msg":"ok"})") << body;
  // Takes effect with the next request, since the fixture builds a new router from the settings
  // each time. Without a token the login name is bound as an empty text.
  settings().server.NoAuth = 1;
  EXPECT_EQ(
      Answer("/data/GetDataByNames", R"([{"name":"whoAmI","parammaps":{"pastureId":3}}])", false),
      R"({"code":200,"data":{"whoAmI":{"code":0,"list":[{"pasture":"3","who":""}],"message":"ok","pageSize":0,"total":1}},"msg":"ok"})");
}

// The batch is no transaction: the duplicate name fails addItem, yet the update before it stays
// and the one after it still runs.
TEST_F(DataApiTest, WriteBatchKeepsEarlierSuccesses) {
  std::string answer = Answer("/authdata/PostDataByNames", R"({"array":[
      {"name":"setQty","parammaps":{"qty":50,"name":"a"}},
      {"name":"nosuch"},
      {"name":"addItem","parammaps":{"name":"b","qty":5}},
      {"name":"setQty","params":[60,"c"]},
      "junk"]})");
  // Both setQty runs fall under one key, so five elements give four results. The failed insert
  // lists its bound values, with the login name filled in as the third.
  EXPECT_EQ(answer,
            R"({"code":200,"data":{)"
            R"("":{"code":500,"message":"sql没有找到","param":""},)"
            R"("addItem":{"code":500,"message":"Error 1062: Duplicate entry 'b' for key 'uk_name'","msg":"fail",)"
            R"("param":["b","5","alice"]},)"
            R"("nosuch":{"code":500,"message":"sql没有找到","param":""},)"
            R"("setQty":{"code":200,"message":"success","msg":"ok"}},)"
            R"("msg":"ok"})");
  // Read from the table itself, because the single setQty entry cannot show that both updates
  // happened.
  EXPECT_EQ(Column("SELECT qty FROM item WHERE name IN ('a', 'c') ORDER BY name"),
            (std::vector<std::string>{"50", "60"}));
  EXPECT_NE(Log().find("[PostDataByNames  map[jwt_username:alice] addItem]"), std::string::npos) << Log();
  EXPECT_NE(Log().find("[PostDataByName  err:  Error 1062"), std::string::npos) << Log();
}

// Unlike the read batch, the list has to sit under "array": a bare array counts as no batch here.
TEST_F(DataApiTest, WriteBatchWithoutArray) {
  for (const char* body : {"{}", R"({"array":{"name":"setQty"}})", "[]", "x"})
    EXPECT_EQ(Answer("/authdata/PostDataByNames", body), R"({"code":200,"data":{},"msg":"ok"})") << body;
  EXPECT_EQ(Answer("/data/PostDataByNames", "{}", false), "404 page not found");
}

}  // namespace

namespace {

// With no database to reach, no handler answers a lookup as an unknown name.
TEST_F(DataApiTest, AnUnreachableDatabaseIsAFailureInEveryHandler) {
  auto options = testdb::Options(schema_);
  // With a socket path set the port would not be used, so it is cleared to make the connection go
  // over TCP.
  options.unix_socket.clear();
  // Lives until the end of the test, past the last request, so the port stays held while the
  // handlers try it.
  const testsupport::HeldPort refusing(testsupport::HeldPort::Use::kRefusing);
  options.port = refusing.port();
  // Creating the engine has to succeed without a connection; the failure should first appear when
  // a handler looks up its statement.
  UseEngine(db_driver::Engine::Create(options).value());
  // The part after "on" is left open because it depends on the host and port. MatchesRegex
  // compares the whole answer, which is why the rows escape their braces and brackets.
  const std::string refused = R"("Error 2002: Can't connect to server on [^"]*")";
  struct Case {
    std::string path, body, answer;
  } cases[] = {
      {"/authdata/GetDataByName", R"({"name":"getItems"})", R"(\{"code":200,"data":)" + refused + R"(,"msg":"fail"\})"},
      {"/openapi/GetDataByName", R"({"name":"getItems"})", R"(\{"code":200,"data":)" + refused + R"(,"msg":"fail"\})"},
      {"/authdata/GetAccount", R"({"name":"getItems"})", R"(\{"code":200,"data":)" + refused + R"(,"msg":"fail"\})"},
      {"/authdata/PostDataByName", R"({"name":"addItem"})", R"(\{"code":200,"data":)" + refused + R"(,"msg":"fail"\})"},
      {"/authdata/GetDataByNames", R"([{"name":"getItems"}])",
       R"(\{"code":200,"data":\{"getItems":\{"code":500,"message":)" + refused + R"(\}\},"msg":"ok"\})"},
      {"/authdata/PostDataByNames", R"({"array":[{"name":"addItem"}]})",
       R"(\{"code":200,"data":\{"addItem":\{"code":500,"message":)" + refused +
           R"(,"msg":"fail","param":\[\]\}\},"msg":"ok"\})"},
  };
  // Single handlers put the error in "data" with "fail", while batch handlers file it under the
  // statement's name with code 500. The write batch has an empty "param", as nothing was bound
  // before the lookup failed.
  for (const auto& c : cases) EXPECT_THAT(Answer(c.path, c.body), ::testing::MatchesRegex(c.answer)) << c.path;
}

}  // namespace
