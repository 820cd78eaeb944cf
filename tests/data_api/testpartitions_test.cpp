// Testpartitions against the test server itself, and the echo TestData.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data_api/data_api_fixture.hpp"
#include "support/held_port.hpp"

namespace {

// Bootstrap posts connection data to the handler, which creates the named database and runs the
// script stored in sql_new; Tables then shows what reached the server. That database lies outside
// the fixture's own schema, so TearDown has to drop it.
class BootstrapTest : public data_api_test::DataApiTest {
 protected:
  void SetUp() override {
    DataApiTest::SetUp();
    // MySQL allows 64 characters in a database name; cut to 60, the name still fits with the two
    // characters one test appends.
    target_ = restful_test::TestSchema("t_new").substr(0, 60);  // room for a suffix
    // Row 1 holds an empty statement between its two semicolons and line breaks after its
    // statements; row 2 must stay unexecuted, which the tests see from the absence of its table.
    testdb::Run(schema_, {"CREATE TABLE sql_new (id INT PRIMARY KEY, `sql` TEXT)",
                          "INSERT INTO sql_new VALUES (1, 'CREATE TABLE a (id INT);;\\nCREATE TABLE b (id INT);\\n')",
                          "INSERT INTO sql_new VALUES (2, 'CREATE TABLE unused (id INT)')"});
  }
  void TearDown() override {
    // Inside a quoted identifier a doubled backtick stands for one, so the second statement drops
    // the name that ends in one backtick and x. IF EXISTS covers tests that created neither.
    testdb::Run("", {"DROP DATABASE IF EXISTS `" + target_ + "`", "DROP DATABASE IF EXISTS `" + target_ + "``x`"});
    DataApiTest::TearDown();
  }

  // The answer's data text for the test server with the given changes.
  std::string Bootstrap(const std::string& database, const std::string& password, unsigned port) {
    auto o = testdb::Options();
    nlohmann::json body{{"databaseName", database},
                        {"user", o.user},
                        {"passWord", password},
                        {"host", o.host},
                        {"port", std::to_string(port)}};
    ::testing::internal::CaptureStderr();
    auto answer = nlohmann::json::parse(Answer("/authdata/Testpartitions", body.dump()));
    stderr_ = ::testing::internal::GetCapturedStderr();
    // The envelope says ok even when the bootstrap failed; the data text tells the outcome, by its
    // prefix 成功 or 失败.
    EXPECT_EQ(answer["msg"], "ok") << answer;
    return answer["data"].get<std::string>();
  }
  std::string Bootstrap(const std::string& database) {
    auto o = testdb::Options();
    return Bootstrap(database, o.password, o.port);
  }
  std::vector<std::string> Tables(const std::string& database) {
    return Column("SELECT table_name FROM information_schema.tables WHERE table_schema = '" + database +
                  "' ORDER BY table_name");
  }

  std::string target_;
  std::string stderr_;
};

TEST_F(BootstrapTest, TheScriptCreatesItsTablesAndASecondRunReportsTheServersError) {
  EXPECT_EQ(Bootstrap(target_), "成功" + target_);
  EXPECT_EQ(Tables(target_), (std::vector<std::string>{"a", "b"}));
  // The script runs on after a failed statement: the error for table a goes to stderr, and the
  // answer carries the later one, for b.
  EXPECT_EQ(Bootstrap(target_), "失败Error 1050: Table 'b' already exists");
  EXPECT_THAT(stderr_, ::testing::HasSubstr("err4 Error 1050: Table 'a' already exists"));
}

TEST_F(BootstrapTest, ABacktickInTheNameStaysInTheName) {
  EXPECT_EQ(Bootstrap(target_ + "`x"), "成功" + target_ + "`x");
  EXPECT_EQ(Tables(target_ + "`x"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(Tables(target_).empty());
}

TEST_F(BootstrapTest, FailuresOfTheConnectionAndOfTheScript) {
  const std::string wrong = "not-the-password-4711";
  auto refused = Bootstrap(target_, wrong, testdb::Options().port);
  EXPECT_THAT(refused, ::testing::StartsWith("失败"));
  EXPECT_THAT(refused, ::testing::HasSubstr("Access denied"));
  EXPECT_THAT(stderr_, ::testing::StartsWith("err1 "));
  EXPECT_THAT(stderr_ + console_, ::testing::Not(::testing::HasSubstr(wrong)));
  EXPECT_THAT(Log(), ::testing::Not(::testing::HasSubstr(wrong)));

  const testsupport::HeldPort refusing(testsupport::HeldPort::Use::kRefusing);
  auto closed = Bootstrap(target_, testdb::Options().password, refusing.port());
  EXPECT_THAT(closed, ::testing::StartsWith("失败"));
  EXPECT_THAT(closed, ::testing::HasSubstr("Can't connect"));
  EXPECT_TRUE(Tables(target_).empty());

  // An empty sql_new and a missing one give different texts, so the rows are deleted first and the
  // table is dropped after.
  testdb::Run(schema_, {"DELETE FROM sql_new"});
  EXPECT_EQ(Bootstrap(target_), "失败：sql_new has no script");
  testdb::Run(schema_, {"DROP TABLE sql_new"});
  EXPECT_THAT(Bootstrap(target_), ::testing::StartsWith("失败：Error 1146: Table"));
}

TEST_F(BootstrapTest, TestDataEchoesTheTextWithTheLoginName) {
  EXPECT_EQ(Answer("/authdata/testdata", R"({"sql":"abc"})"),
            R"({"code":200,"data":"你录入的名字是：abc；token:alice","msg":"ok"})");
  // With NoAuth set, the /data route answers a request without a login, and the token part stays
  // empty.
  settings().server.NoAuth = 1;
  EXPECT_EQ(Answer("/data/testdata", R"({"sql":"abc"})", false),
            R"({"code":200,"data":"你录入的名字是：abc；token:","msg":"ok"})");
  EXPECT_EQ(Answer("/data/testdata", "{}", false), R"({"code":200,"data":"你录入的名字是：；token:","msg":"ok"})");
}

}  // namespace
