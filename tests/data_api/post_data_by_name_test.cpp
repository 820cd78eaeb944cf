// The generic write handlers through the service's router against the real database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "data_api/data_api_fixture.hpp"
#include "db/post_commit.hpp"
#include "support/held_port.hpp"

namespace {

using data_api_test::DataApiTest;

// Posts named write statements to the service's router and checks three things: the answer text,
// the rows left in item, and whether a trigger ran after the commit. Watch hangs a trigger on a
// statement before the request is sent, its task reads item and fulfils a promise, and Seen waits
// on the matching future. A failed write must leave no row and no trigger run. The same statements
// are then sent through the open, thi and unauthenticated route groups, where the login name and
// the reachable statements differ.
const std::string kPost = "/authdata/PostDataByName";

// Registers a trigger on the statement that, once it runs, reports the owners of the rows named x.
class WriteTest : public DataApiTest {
 protected:
  void Watch(const std::string& sqlname) {
    // The trigger itself reads nothing; it returns a task, and the query runs only when that task
    // does. The promise can be fulfilled once, so a test may cause at most one watched run.
    post_commit_.RegisterWriteTrigger(sqlname, [this](const nlohmann::json&) -> std::optional<db::Task> {
      return db::Task([this] { seen_.set_value(Column("SELECT IFNULL(owner, 'NULL') FROM item WHERE name = 'x'")); });
    });
    watched_.push_back(sqlname);
  }
  void TearDown() override {
    // Tasks and triggers both capture this, so pending tasks are finished first, then the triggers
    // are removed, and only then is the base fixture torn down.
    after_commit_.Drain();
    for (const auto& name : watched_) post_commit_.ClearWriteTriggers(name);
    DataApiTest::TearDown();
  }
  // What the trigger saw, or {"(did not run)"}.
  std::vector<std::string> Seen(std::chrono::milliseconds wait = std::chrono::seconds(20)) {
    // A timeout leaves the future usable, but get() consumes it, so Seen can return a result only
    // once per test. The long default costs nothing on success, while tests expecting no run pass
    // a short wait because they always sit it out.
    if (future_.wait_for(wait) != std::future_status::ready) return {"(did not run)"};
    return future_.get();
  }

  // Must be declared before future_, whose initializer calls get_future() on it.
  std::promise<std::vector<std::string>> seen_;
  std::future<std::vector<std::string>> future_ = seen_.get_future();
  std::vector<std::string> watched_;
};

TEST_F(WriteTest, AnInsertIsCommittedAndThenTheTriggerRuns) {
  Watch("addItem");
  EXPECT_EQ(Answer(kPost, R"({"name":"addItem","parammaps":{"name":"x","qty":7,"jwt_username":"eve"}})"),
            R"({"code":200,"data":{"LastInsertId":6,"RowsAffected":1,"result":{}},"msg":"ok"})");
  // The body claimed eve, yet the stored owner is the login name alice; the log line below still
  // shows the parameters as they were sent.
  EXPECT_EQ(Seen(), std::vector<std::string>{"alice"});
  EXPECT_NE(
      Log().find(
          R"([PostDataByName  map[jwt_username:alice] 192.0.2.7 addItem {"jwt_username":"eve","name":"x","qty":7}])"),
      std::string::npos)
      << Log();
}

TEST_F(WriteTest, PositionalValuesBindTheLoginNameWhereTheListSaysSo) {
  // The third value, eve, stands in the login name's position and is replaced by alice.
  EXPECT_EQ(Answer(kPost, R"({"name":"addItem","params":["x",7,"eve"]})"),
            R"({"code":200,"data":{"LastInsertId":6,"RowsAffected":1,"result":{}},"msg":"ok"})");
  EXPECT_EQ(Column("SELECT owner FROM item WHERE name = 'x'"), std::vector<std::string>{"alice"});
}

TEST_F(WriteTest, ADuplicateIsTranslatedRolledBackAndRunsNoTrigger) {
  Watch("addItem");
  // The doubled quote inside the SQL literal stores a single one, so err ends in uk_name followed
  // by one quote. The client gets the translated msg, while console and log keep the database's
  // own text.
  testdb::Run(schema_, {"INSERT INTO err_msg (err, msg) VALUES ('Duplicate entry :uk_name''', '名称已存在')"});
  EXPECT_EQ(Answer(kPost, R"({"name":"addItem","parammaps":{"name":"a","qty":7}})"),
            R"({"code":200,"data":"名称已存在","msg":"fail"})");
  EXPECT_NE(console_.find("\n__error: Error 1062: Duplicate entry 'a' for key 'uk_name'\n"), std::string::npos)
      << console_;
  EXPECT_NE(Log().find("[PostDataByName  err:  Error 1062: Duplicate entry 'a' for key 'uk_name']"), std::string::npos)
      << Log();
  EXPECT_EQ(Seen(std::chrono::milliseconds(300)), std::vector<std::string>{"(did not run)"});
}

TEST_F(WriteTest, AFailingProcedureLeavesNothingBehind) {
  Watch("addThenFail");
  EXPECT_EQ(Answer(kPost, R"({"name":"addThenFail","parammaps":{"name":"x"}})"),
            R"({"code":200,"data":"Error 1644: refused after insert","msg":"fail"})");
  // The procedure refuses after its insert, so a count of 0 shows that the insert was rolled back.
  EXPECT_EQ(Column("SELECT COUNT(*) FROM item WHERE name = 'x'"), std::vector<std::string>{"0"});
  EXPECT_EQ(Seen(std::chrono::milliseconds(300)), std::vector<std::string>{"(did not run)"});
}

TEST_F(WriteTest, UnknownStatementsAnswerNull) {
  EXPECT_EQ(Answer(kPost, R"({"name":"nosuch"})"), R"({"code":200,"data":null,"msg":"ok"})");
  EXPECT_EQ(Answer(kPost, "not json"), R"({"code":200,"data":null,"msg":"ok"})");
  // Here addItemOPEN is unknown, while plain addItem is accepted by this group in the next test:
  // clients send the name without the suffix.
  EXPECT_EQ(Answer("/openapi/PostDataByName", R"({"name":"addItemOPEN"})", false),
            R"({"code":200,"data":null,"msg":"ok"})");
}

TEST_F(WriteTest, OpenApiWritesOnlyOpenStatementsWithoutALoginNameAndRunsNoTrigger) {
  Watch("addItemOPEN");
  EXPECT_EQ(Answer("/openapi/PostDataByName",
                   R"({"name":"addItem","parammaps":{"name":"x","qty":1,"jwt_username":"eve"}})", false),
            R"({"code":200,"data":{"LastInsertId":6,"RowsAffected":1,"result":{}},"msg":"ok"})");
  // Without a login the owner is stored empty, and the eve sent in the body is not taken in its
  // place.
  EXPECT_EQ(Column("SELECT owner FROM item WHERE name = 'x'"), std::vector<std::string>{""});
  EXPECT_EQ(Seen(std::chrono::milliseconds(300)), std::vector<std::string>{"(did not run)"});
  EXPECT_EQ(Answer("/openapi/PostDataByName", R"({"name":"setQty","parammaps":{"name":"a","qty":1}})", false),
            R"({"code":200,"data":null,"msg":"ok"})");
}

TEST_F(WriteTest, ThiAndNoAuthGroups) {
  EXPECT_EQ(Answer("/thi/PostDataByName", R"({"name":"setQty","parammaps":{"name":"a","qty":11}})"),
            R"({"code":200,"data":{"LastInsertId":0,"RowsAffected":1,"result":{}},"msg":"ok"})");
  EXPECT_EQ(Answer("/data/PostDataByName", R"({"name":"setQty"})", false), "404 page not found");
  // The same route group answered 404 just before; the switch opens it for requests without a
  // token but leaves /authdata demanding a login, as the last check shows.
  settings().server.NoAuth = 1;
  EXPECT_EQ(Answer("/data/PostDataByName", R"({"name":"addItem","parammaps":{"name":"x","qty":1}})", false),
            R"({"code":200,"data":{"LastInsertId":6,"RowsAffected":1,"result":{}},"msg":"ok"})");
  EXPECT_EQ(Column("SELECT owner FROM item WHERE name = 'x'"), std::vector<std::string>{""});
  EXPECT_EQ(Answer("/authdata/PostDataByName", R"({"name":"setQty"})", false),
            R"({"code":400,"data":null,"msg":"登录超时"})");
}

// No connection can be had: the write is answered as a failure and nothing runs.
TEST_F(WriteTest, NoDatabaseSession) {
  Watch("addItem");
  auto options = testdb::Options(schema_);
  // Has to stay alive until the request is answered, since it is what keeps the port refusing
  // connections.
  const testsupport::HeldPort refusing(testsupport::HeldPort::Use::kRefusing);
  options.port = refusing.port();
  UseEngine(db_driver::Engine::Create(options).value());
  EXPECT_THAT(
      Answer(kPost, R"({"name":"addItem","parammaps":{"name":"x","qty":7}})"),
      ::testing::MatchesRegex(R"(\{"code":200,"data":"Error 2002: Can't connect to server on .*","msg":"fail"\})"));
  EXPECT_EQ(console_.rfind("__error: ", 0), 0u) << console_;
  EXPECT_EQ(Seen(std::chrono::milliseconds(300)), std::vector<std::string>{"(did not run)"});
}

}  // namespace
