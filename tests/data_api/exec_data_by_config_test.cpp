// The statement-tree executor through the service's router against the real database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>

#include "data_api/tree_fixture.hpp"
#include "db/post_commit.hpp"
#include "db/query.hpp"
#include "json/parse.hpp"
#include "json/writer.hpp"

namespace {

using tree_test::TreeTest;

// In the trees below, a node of type e writes, sm and s1 query, and v checks and may give a
// message that ends the run. A node without a type can carry rows in resultmaps.list and run its
// children once per row. @addHead.LastInsertId takes a field from an earlier node's result, found
// by resultname, which defaults to the name; @row is the current row and @common the request's
// common object.
const std::string kExec = "/authdata/ExecDataByConfig";

// A head insert and, per row of a container, a line insert taking the head's id.
const std::string kBill = R"({"common":{"returnmap":"1","pasture":"南山"},"data":[
  {"name":"addHead","type":"e","parammaps":{"code":"HD-1","pasture":"@common.pasture","jwt_username":"eve"}},
  {"name":"lines","resultmaps":{"list":[{"f":"刀片","g":2},{"f":"皮带","g":5}]},
   "children":[{"name":"addLine","type":"e","parammaps":{"headId":"@addHead.LastInsertId","part":"@row.f","qty":"@row.g"}}]}]})";

TEST_F(TreeTest, TheBillExampleRunsInOneTransaction) {
  // The seeded head has id 100, so the new one gets 101. parammaps come back as sent, references
  // and eve included; what was really bound shows only in the tables. Each row of the list gets a
  // children entry with its own LastInsertId, 1 and then 2, while the addLine node itself keeps
  // the result of its last run, 2.
  EXPECT_EQ(Answer(kExec, kBill),
            R"({"code":200,"data":[{"name":"addHead","parammaps":{"code":"HD-1","jwt_username":"eve",)"
            R"("pasture":"@common.pasture"},"resultmaps":{"LastInsertId":101,"RowsAffected":1,"result":{}},)"
            R"("resultname":"addHead","type":"e"},{"children":[{"name":"addLine","parammaps":{"headId":)"
            R"("@addHead.LastInsertId","part":"@row.f","qty":"@row.g"},"resultmaps":{"LastInsertId":2,)"
            R"("RowsAffected":1,"result":{}},"type":"e"}],"name":"lines","resultmaps":{"list":[{"children":)"
            R"([{"resultmaps":[{"LastInsertId":1,"result":{}}],"resultname":"addLine"}],"f":"刀片","g":2},)"
            R"({"children":[{"resultmaps":[{"LastInsertId":2,"result":{}}],"resultname":"addLine"}],"f":"皮带",)"
            R"("g":5}]},"resultname":"lines"}],"msg":"ok"})");
  EXPECT_EQ(Column("SELECT CONCAT(code, ' ', pasture, ' ', created_by) FROM bill_head WHERE id = 101"),
            std::vector<std::string>{"HD-1 南山 alice"});
  EXPECT_EQ(Column("SELECT CONCAT(head_id, ' ', part, ' ', qty) FROM bill_line ORDER BY id"),
            (std::vector<std::string>{"101 刀片 2", "101 皮带 5"}));
}

// The validation reads outside the transaction; its message rolls the head insert back.
TEST_F(TreeTest, AValidationMessageAbortsTheTree) {
  // The first check passes although HD-9 was just inserted, because it cannot see the open
  // transaction. The second finds the seeded HD-0 and its message ends the run, so HD-9 is undone
  // and HD-10 is not kept either.
  const std::string body = R"({"data":[{"name":"addHead","type":"e","parammaps":{"code":"HD-9"}},
      {"name":"checkCode","type":"v","parammaps":{"code":"HD-9"}},
      {"name":"checkCode","type":"v","parammaps":{"code":"HD-0"}},
      {"name":"addHead","type":"e","parammaps":{"code":"HD-10"}}]})";
  EXPECT_EQ(Answer(kExec, body), R"({"code":200,"data":"单号已存在","msg":"fail"})");
  EXPECT_EQ(Column("SELECT code FROM bill_head ORDER BY id"), std::vector<std::string>{"HD-0"});
  EXPECT_NE(Log().find("[ExecDataParam error: 单号已存在]"), std::string::npos) << Log();
  EXPECT_NE(console_.find("__error: 单号已存在"), std::string::npos) << console_;
}

TEST_F(TreeTest, AFailingStatementRollsBackAndIsTranslated) {
  // The doubled quote in the SQL leaves a single one at the end of the stored pattern, Duplicate
  // entry :code'. HD-5 goes in, the next insert hits the seeded HD-0, and the row's msg is
  // answered in place of MySQL's own text.
  testdb::Run(schema_, {"INSERT INTO err_msg (err, msg) VALUES ('Duplicate entry :code''', '单号重复')"});
  EXPECT_EQ(Answer(kExec, R"({"data":[{"name":"addHead","type":"e","parammaps":{"code":"HD-5"}},
      {"name":"addHead","type":"e","parammaps":{"code":"HD-0"}}]})"),
            R"({"code":200,"data":"单号重复","msg":"fail"})");
  EXPECT_EQ(Column("SELECT COUNT(*) FROM bill_head"), std::vector<std::string>{"1"});
}

TEST_F(TreeTest, ReturnmapChoosesTheAnswer) {
  struct Case {
    std::string body, data;
  };
  // Being present and not empty is what counts for returnmap, not being true: 0 and false return
  // the nodes, while a missing, null or empty one gives the fixed text. The last two cases also
  // show that a number in data is dropped, and that an unknown type or statement name is echoed
  // without resultmaps instead of failing the tree.
  const std::vector<Case> cases = {
      {R"({})", R"("成功执行！")"},
      {R"({"common":{"returnmap":""}})", R"("成功执行！")"},
      {R"({"common":{"returnmap":null}})", R"("成功执行！")"},
      {R"({"common":{"returnmap":0}})", "[]"},
      {R"({"common":{"returnmap":false},"data":[1,{"name":"x","type":"zz"}]})",
       R"([{"name":"x","resultname":"x","type":"zz"}])"},
      {R"({"common":{"returnmap":"y"},"data":[{"name":"nosuch","type":"e"}]})",
       R"([{"name":"nosuch","resultname":"nosuch","type":"e"}])"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Answer(kExec, c.body), R"({"code":200,"data":)" + c.data + R"(,"msg":"ok"})") << c.body;
}

// Each echo node binds one value; the answer shows what each bound.
TEST_F(TreeTest, ReferencesAndConversions) {
  const std::string body = R"({"common":{"returnmap":1,"mail":"ops@farm.cn","empty":"","who":"eve"},"data":[
    {"name":"getHead","type":"s1","parammaps":{"code":"HD-0"}},
    {"name":"echo","type":"s1","resultname":"time","parammaps":{"v":"@getHead.made_at"}},
    {"name":"echo","type":"s1","resultname":"decimal","parammaps":{"v":"@getHead.price"}},
    {"name":"echo","type":"s1","resultname":"float","parammaps":{"v":"@getHead.ratio"}},
    {"name":"echo","type":"s1","resultname":"int","parammaps":{"v":"@getHead.id"}},
    {"name":"echo","type":"s1","resultname":"number","parammaps":{"v":2.9}},
    {"name":"echo","type":"s1","resultname":"bool","parammaps":{"v":true}},
    {"name":"echo","type":"s1","resultname":"mailLiteral","parammaps":{"v":"ops@farm.cn"}},
    {"name":"echo","type":"s1","resultname":"mailCommon","parammaps":{"v":"@common.mail"}},
    {"name":"echo","type":"s1","resultname":"missingCommon","parammaps":{"v":"COMMON.nosuch"}},
    {"name":"echo","type":"s1","resultname":"emptyCommon","parammaps":{"v":"common.empty"}},
    {"name":"echo","type":"s1","resultname":"login","parammaps":{"v":"@common.jwt_username"}},
    {"name":"echo","type":"s1","resultname":"earlier","parammaps":{"v":"@float.v"}},
    {"name":"echo","type":"s1","resultname":"missingField","parammaps":{"v":"@getHead.nosuch"}},
    {"name":"rows","resultmaps":{"list":[{"id":7,"name":"x","w":1.25}]},"children":[
      {"name":"echo","type":"s1","resultname":"first","parammaps":{"v":"@row.name"}},
      {"name":"echo","type":"sm","resultname":"second","parammaps":{"v":"@first.v"}},
      {"name":"echo","type":"s1","parammaps":{"v":"@row.w"}},
      {"name":"echo","type":"v","resultname":"top","parammaps":{"v":"@int.v"}}]}]})";
  auto answer = nlohmann::json::parse(Answer(kExec, body));
  ASSERT_EQ(answer["msg"], "ok") << answer.dump();
  std::map<std::string, std::string> bound;
  // Top-level nodes only; the echoes under rows are checked below, through the children of the
  // list's single row.
  for (const auto& node : answer["data"])
    if (node["name"] == "echo") bound[node["resultname"]] = node["resultmaps"][0]["v"];
  EXPECT_EQ(bound, (std::map<std::string, std::string>{{"time", "2024-05-06 07:08:09"},
                                                       {"decimal", "123456.78"},
                                                       {"float", "2.5"},
                                                       {"int", "100"},
                                                       {"number", "2.9"},
                                                       {"bool", ""},
                                                       {"mailLiteral", ""},
                                                       {"mailCommon", "ops@farm.cn"},
                                                       {"missingCommon", "COMMON.nosuch"},
                                                       {"emptyCommon", "common.empty"},
                                                       {"login", "alice"},
                                                       {"earlier", "2.5"},
                                                       {"missingField", ""}}));
  const auto& children = answer["data"].back()["resultmaps"]["list"][0]["children"];
  EXPECT_EQ(children.dump(),
            R"([{"resultmaps":[{"v":"x"}],"resultname":"first"},{"resultmaps":[{"v":"x"}],"resultname":"second"},)"
            R"({"resultmaps":[{"v":"1.25"}],"resultname":"echo"},{"resultmaps":null,"resultname":"top"}])");
}

// Top-level rows go into the answer as the text they were read into: it must be the writer's
// own text of the row objects, in every value's form, between nodes of every kind.
TEST_F(TreeTest, TheAnswersRowsAreTheWritersTextOfTheRowObjects) {
  // These rows hold what is easily written in more than one way: characters to escape (a quote,
  // CHAR(92) for the backslash, CHAR(10) for the line break, <, > and &), nulls, a zero date and a
  // very small float.
  testdb::Run(schema_, {"INSERT INTO bill_head (id, code, pasture, made_at, price, ratio) VALUES"
                        " (101, 'HD-<1>', CONCAT('\"南', CHAR(92), '坡', CHAR(10), '&'), NULL, -0.5, 1e-7),"
                        " (102, 'HD-2', NULL, '0000-00-00 00:00:00', NULL, NULL)",
                        "INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES"
                        " ('getAllHeads', 'SELECT * FROM bill_head ORDER BY id', '', 1)"});
  const std::string body = R"({"common":{"returnmap":1},"data":[
    {"name":"getAllHeads","type":"sm","z":[1,{"b":2,"a":null}]},
    {"name":"addHead","type":"e","parammaps":{"code":"HD-9"}},
    {"name":"getHead","type":"sm","parammaps":{"code":"none"}},
    {"name":"getHead","type":"s1","resultname":"one","parammaps":{"code":"@getAllHeads.code"}},
    {"name":"checkCode","type":"v","parammaps":{"code":"HD-x"}},
    {"name":"rows","resultmaps":{"list":[{"id":7}]},"children":[
      {"name":"getHeads","type":"sm"}]},
    {"name":"getAllHeads","type":"sm","resultname":"again"}]})";
  // Read before the request is sent, since its addHead commits HD-9. The node called again runs
  // after that insert and must still give these same rows, because queries cannot see the open
  // transaction.
  auto heads = db::QueryByMap("SELECT * FROM bill_head ORDER BY id", 0, 0, {});
  ASSERT_TRUE(heads) << heads.error().message;
  const std::string rows = json::Write((*heads)["list"]);
  const std::string answer = Answer(kExec, body);
  ASSERT_THAT(answer, ::testing::HasSubstr(R"("msg":"ok")"));
  // Parsing and writing again must give the same bytes, which fails if the row text differs from
  // the writer's in key order, escaping or number form.
  EXPECT_EQ(answer, json::Write(json::Parse(answer)));
  EXPECT_THAT(rows, ::testing::HasSubstr(R"("code":"HD-\u003c1\u003e")"));
  EXPECT_THAT(answer, ::testing::HasSubstr(R"({"name":"getAllHeads","resultmaps":)" + rows +
                                           R"(,"resultname":"getAllHeads","type":"sm","z":[1,{"a":null,"b":2}]})"));
  EXPECT_THAT(answer, ::testing::HasSubstr(R"(,"resultmaps":)" + rows + R"(,"resultname":"again","type":"sm"})"));
  EXPECT_THAT(answer, ::testing::HasSubstr(R"("parammaps":{"code":"none"},"resultmaps":null,)"));
  EXPECT_THAT(answer, ::testing::HasSubstr(R"("resultmaps":[{"code":"HD-0",)"));
}

// Query nodes read outside the transaction: the head just inserted is not there yet.
TEST_F(TreeTest, QueriesDoNotSeeTheRequestsOwnWrites) {
  auto answer = nlohmann::json::parse(Answer(kExec, R"({"common":{"returnmap":1},"data":[
      {"name":"addHead","type":"e","parammaps":{"code":"HD-2"}},{"name":"getHeads","type":"sm"}]})"));
  EXPECT_EQ(answer["data"][1]["resultmaps"].dump(), R"([{"code":"HD-0"}])");
  EXPECT_EQ(Column("SELECT code FROM bill_head ORDER BY id"), (std::vector<std::string>{"HD-0", "HD-2"}));
}

// A tree that breaks the document's shapes fails whole: the first insert is not kept.
TEST_F(TreeTest, MalformedTreesFailAndCommitNothing) {
  // The good insert stands first so that each broken tree has something to undo. If it were kept
  // once, the next round would meet a duplicate HD-7 instead of the shape message.
  const std::string head = R"({"name":"addHead","type":"e","parammaps":{"code":"HD-7"}})";
  // In order: a name that is not text, no name, a type that is not text, children on a query node,
  // even an empty list, then containers with a wrong list, row, children or child, and one with no
  // list at all. Directly under data, by contrast, a number is skipped without failing.
  for (const char* node : {
           R"({"name":5,"type":"e"})",
           R"({"type":"e"})",
           R"({"name":"addHead","type":1})",
           R"({"name":"getHeads","type":"sm","children":[]})",
           R"({"name":"c","resultmaps":{"list":5},"children":[]})",
           R"({"name":"c","resultmaps":{"list":[1]},"children":[]})",
           R"({"name":"c","resultmaps":{"list":[{}]},"children":{}})",
           R"({"name":"c","resultmaps":{"list":[{}]},"children":[7]})",
           R"({"name":"c","resultmaps":{},"children":[]})",
       }) {
    std::string answer = Answer(kExec, R"({"common":{"n":5},"data":[)" + head + "," + std::string(node) + "]}");
    EXPECT_THAT(answer, ::testing::MatchesRegex(R"(\{"code":200,"data":"请求格式错误：.*","msg":"fail"\})")) << node;
  }
  // The number in common matters once a node refers to it; the trees above carried the same n and
  // were refused for their shape.
  EXPECT_EQ(Answer(kExec, R"({"common":{"n":5},"data":[)" + head +
                              R"(,{"name":"echo","type":"s1","parammaps":{"v":"@common.n"}}]})"),
            R"({"code":200,"data":"common 的成员 n 不是文本","msg":"fail"})");
  EXPECT_EQ(Answer(kExec, "[1]"), R"({"code":200,"data":"请求体不是 JSON 对象","msg":"fail"})");
  EXPECT_EQ(Answer(kExec, "not json"), R"({"code":200,"data":"请求体不是 JSON 对象","msg":"fail"})");
  EXPECT_EQ(Column("SELECT COUNT(*) FROM bill_head"), std::vector<std::string>{"1"});
}

TEST_F(TreeTest, NodeRunsAreCapped) {
  nlohmann::json rows = nlohmann::json::array();
  for (int i = 0; i < 10000; ++i) rows.push_back(nlohmann::json::object());
  // addHead and one run of x for each of the 10000 rows make at least 10001 node runs, over the
  // limit. x names no statement, yet its runs count. nlohmann reads a list of string-keyed pairs
  // as an object, so the further braces are what make data and children arrays.
  nlohmann::json body = {{"data",
                          {{{"name", "addHead"}, {"type", "e"}, {"parammaps", {{"code", "HD-8"}}}},
                           {{"name", "c"}, {"resultmaps", {{"list", rows}}}, {"children", {{{"name", "x"}}}}}}}};
  EXPECT_EQ(Answer(kExec, body.dump()), R"({"code":200,"data":"执行的节点超过 10000 个，请求已撤销","msg":"fail"})");
  EXPECT_EQ(Column("SELECT COUNT(*) FROM bill_head"), std::vector<std::string>{"1"});
}

TEST_F(TreeTest, NoAuthModeKeepsTheClientsLoginValue) {
  // With NoAuth set, the eve in common is passed on as sent. The node has no jwt_username of its
  // own and created_by ends up as empty text; a NULL there would make the whole CONCAT NULL.
  settings().server.NoAuth = 1;
  EXPECT_EQ(Answer("/data/ExecDataByConfig", R"({"common":{"jwt_username":"eve"},"data":[
      {"name":"addHead","type":"e","parammaps":{"code":"HD-3","pasture":"@common.jwt_username"}}]})",
                   false),
            R"({"code":200,"data":"成功执行！","msg":"ok"})");
  EXPECT_EQ(Column("SELECT CONCAT(pasture, '/', created_by) FROM bill_head WHERE code = 'HD-3'"),
            std::vector<std::string>{"eve/"});
}

// Registers both hand-overs; each reports what it got and whether the head row was committed.
class HandoverTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    // The callbacks count the heads outside the request's transaction: 2 means that HD-4 is
    // committed beside HD-0, 1 would mean that a hand-over began too early.
    post_commit_.RegisterBillHandover([this](const nlohmann::json& body) {
      Record("bill " + body["data"][0]["name"].get<std::string>() + " " +
             Column("SELECT COUNT(*) FROM bill_head").at(0));
    });
    post_commit_.RegisterPartPushHandover([this](const std::string& id, const std::string& statue) {
      Record("part " + id + " " + statue + " " + Column("SELECT COUNT(*) FROM bill_head").at(0));
    });
  }
  void TearDown() override {
    // Drain goes first, while the members and the schema are still there: both callbacks hold this
    // and query bill_head. Empty ones then replace them before the fixture goes.
    after_commit_.Drain();
    post_commit_.RegisterBillHandover({});
    post_commit_.RegisterPartPushHandover({});
    TreeTest::TearDown();
  }
  void Record(std::string what) {
    std::lock_guard lock(mu_);
    seen_.push_back(std::move(what));
    // Equality, not at least: a second set_value would throw, so an extra hand-over is just
    // recorded.
    if (seen_.size() == expected_) done_.set_value();
  }
  // What the hand-overs got, sorted, once `count` arrived or after the wait.
  std::vector<std::string> Seen(std::chrono::milliseconds wait) {
    // Waits without holding mu_, which Record needs to add its entry. A timeout is no error here:
    // whatever has arrived is returned, sorted so that the order of arrival does not matter.
    done_future_.wait_for(wait);
    std::lock_guard lock(mu_);
    auto out = seen_;
    std::sort(out.begin(), out.end());
    return out;
  }

  // One bill hand-over and two part pushes, the number that ends the wait in Seen early.
  std::size_t expected_ = 3;
  std::mutex mu_;
  std::vector<std::string> seen_;
  std::promise<void> done_;
  // Must stand after done_: members are initialised in declaration order, and this one takes its
  // future from that promise.
  std::future<void> done_future_ = done_.get_future();
};

// Each test replaces the %s mark, with nothing or with one more node. The ids 100 and "100" show
// that a number and a text reach the hand-over alike.
const std::string kPush = R"({"data":[{"name":"addHead","type":"e","parammaps":{"code":"HD-4"}},
  {"name":"rows","resultmaps":{"list":[{"id":100},{"id":"100"}]},"children":[
    {"name":"batchPartsSH","type":"e","parammaps":{"pasture":"西区","id":"@row.id"}}]}%s]})";

TEST_F(HandoverTest, StartOnlyAfterTheCommit) {
  std::string body = kPush;
  body.replace(body.find("%s"), 2, "");
  EXPECT_EQ(Answer(kExec, body), R"({"code":200,"data":"成功执行！","msg":"ok"})");
  EXPECT_EQ(Seen(std::chrono::seconds(20)),
            (std::vector<std::string>{"bill addHead 2", "part 100 1 2", "part 100 1 2"}));
}

TEST_F(HandoverTest, NothingStartsAfterARollback) {
  std::string body = kPush;
  // The failing check stands last, after the insert and the batchPartsSH rows, so there are writes
  // to undo: HD-4 must be gone and the seeded head must still say 北坡, not 西区.
  body.replace(body.find("%s"), 2, R"(,{"name":"checkCode","type":"v","parammaps":{"code":"HD-0"}})");
  EXPECT_EQ(Answer(kExec, body), R"({"code":200,"data":"单号已存在","msg":"fail"})");
  EXPECT_EQ(Seen(std::chrono::milliseconds(300)), std::vector<std::string>{});
  EXPECT_EQ(Column("SELECT pasture FROM bill_head"), std::vector<std::string>{"北坡"});
}

}  // namespace
