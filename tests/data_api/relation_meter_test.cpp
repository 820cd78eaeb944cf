// The relation rewrite and the meter rows through the service's router against the real database.
#include <gtest/gtest.h>

#include "data_api/tree_fixture.hpp"

namespace {

using tree_test::TreeTest;

// Drives two write routes over the tree fixture's tables. The relation route makes the values
// stored under one key equal to a given list, and the meter route runs a named statement once per
// object in a list. Both are checked for all or nothing: a failure at a later element must also
// undo the earlier ones. RelationTables adds tables that each break one condition for being
// rewritten, and compares a snapshot of the data before and after the refused requests.
const std::string kRelation = "/authdata/UpdateDataRelation";
const std::string kMeters = "/authdata/PostThirdPartyData";

std::string Relation(const std::string& table, const std::string& key_column, const std::string& values) {
  // The key value is fixed at 7. The last argument is spliced in raw, so it is either empty or
  // starts with its own comma, which lets a test leave the values member out altogether.
  return R"({"name":")" + table + R"(","dataname":")" + key_column + R"(","datavalue":7,"valuename":"menu_id")" +
         values + "}";
}

TEST_F(TreeTest, RelationAddsKeepsAndRemoves) {
  // Role 7 starts with menus 1 and 3. The list keeps 3, adds 5 once although it appears as text
  // and as a number, and drops 1. Role 8 is not touched.
  EXPECT_EQ(Answer(kRelation, Relation("role_menu", "role_id", R"(,"values":[3,"5",5])")),
            R"({"code":200,"data":{"LastInsertId":0,"RowsAffected":1,"result":{}},"msg":"ok"})");
  EXPECT_EQ(Column("SELECT CONCAT(role_id, ':', menu_id) FROM role_menu ORDER BY role_id, menu_id"),
            (std::vector<std::string>{"7:3", "7:5", "8:1"}));
  // An empty list removes every row of the key. RowsAffected matches the rows removed in the cases
  // here: 1 above for dropping menu 1, although a row was added too, and 2 now.
  EXPECT_EQ(Answer(kRelation, Relation("role_menu", "role_id", R"(,"values":[])")),
            R"({"code":200,"data":{"LastInsertId":0,"RowsAffected":2,"result":{}},"msg":"ok"})");
  // A missing values member is accepted as well; role 7 has no rows left, so the count is 0.
  EXPECT_EQ(Answer(kRelation, Relation("role_menu", "role_id", "")),
            R"({"code":200,"data":{"LastInsertId":0,"RowsAffected":0,"result":{}},"msg":"ok"})");
  EXPECT_EQ(Column("SELECT CONCAT(role_id, ':', menu_id) FROM role_menu"), std::vector<std::string>{"8:1"});
}

// menu_id must stay below 100: the insert of 500 fails after that of 5, and neither is kept.
TEST_F(TreeTest, RelationFailureRollsBackEveryStep) {
  std::string answer = Answer(kRelation, Relation("role_menu", "role_id", R"(,"values":[5,500])"));
  // Searching backwards from position 0 is a prefix test; the rest of the message is the
  // database's own wording.
  EXPECT_EQ(answer.rfind(R"({"code":200,"data":"Error 4025: CONSTRAINT)", 0), 0u) << answer;
  // Menu 1 is not in the list and is still there, so the removal is not kept either.
  EXPECT_EQ(Column("SELECT CONCAT(role_id, ':', menu_id) FROM role_menu ORDER BY role_id, menu_id"),
            (std::vector<std::string>{"7:1", "7:3", "8:1"}));
}

TEST_F(TreeTest, RelationRefusesOddNamesAndTheStatementStore) {
  struct Case {
    std::string table, column, data;
  };
  const std::string odd = "表名或列名不合法";
  // The protected name is recognised in any case, and the answer repeats the spelling that was
  // sent. An empty column name counts as an illegal one.
  for (const auto& c : std::vector<Case>{
           {"role_menu; drop table menu", "role_id", odd},
           {"role_menu", "role id", odd},
           {"role_menu", "role_id`", odd},
           {"role_menu", "", odd},
           {"apisql", "id", "表 apisql 不允许改写"},
           {"ApiSql", "id", "表 ApiSql 不允许改写"},
       }) {
    EXPECT_EQ(Answer(kRelation, Relation(c.table, c.column, R"(,"values":[1])")),
              R"({"code":200,"data":")" + c.data + R"(","msg":"fail"})")
        << c.table << " " << c.column;
  }
  EXPECT_EQ(Column("SELECT COUNT(*) FROM role_menu"), std::vector<std::string>{"3"});
  // Relation sends 7 as the key value, so with id as the key column this is the row that a rewrite
  // of apisql would have hit.
  EXPECT_EQ(Column("SELECT COUNT(*) FROM apisql WHERE id = 7"), std::vector<std::string>{"1"});
}

// Tables beside role_menu: a relation with an auto-increment key, one with a third column, a view,
// the users, and a relation in a second schema.
class RelationTables : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    // rel_view shows exactly the two columns of a valid relation, so only its being a view can get
    // it refused; rel_three differs from a valid relation only by its note column.
    testdb::Run(
        schema_,
        {"CREATE TABLE rel_auto (id INT AUTO_INCREMENT PRIMARY KEY, role_id INT NOT NULL, menu_id INT NOT NULL)",
         "INSERT INTO rel_auto (role_id, menu_id) VALUES (7, 1)",
         "CREATE TABLE rel_three (role_id INT, menu_id INT, note VARCHAR(10))",
         "INSERT INTO rel_three VALUES (7, 1, 'x')", "CREATE VIEW rel_view AS SELECT role_id, menu_id FROM role_menu",
         "CREATE TABLE `user` (id INT AUTO_INCREMENT PRIMARY KEY, username VARCHAR(50), password VARCHAR(50),"
         " enable TINYINT DEFAULT 1)",
         "INSERT INTO `user` (username, password) VALUES ('admin', MD5('old')), ('bob', MD5('bob'))"});
    // MySQL and MariaDB limit a schema name to 64 characters: 58 kept from schema_ plus the 6 of
    // _other just fit.
    other_ = schema_.substr(0, 58) + "_other";
    // The table has a valid relation's shape, which leaves its schema as the only ground for
    // refusal.
    testdb::FreshSchema(
        other_, {"CREATE TABLE rel_elsewhere (role_id INT, menu_id INT)", "INSERT INTO rel_elsewhere VALUES (7, 1)"});
  }
  void TearDown() override {
    testdb::Run("", {"DROP DATABASE IF EXISTS `" + other_ + "`"});
    TreeTest::TearDown();
  }

  std::string Request(const std::string& table, const std::string& key_column, const std::string& value_column) {
    // The one new value, 2, occurs in no seeded relation row, so a rewrite that goes through
    // always shows as 7:2.
    return Answer(kRelation, R"({"name":")" + table + R"(","dataname":")" + key_column +
                                 R"(","datavalue":7,"valuename":")" + value_column + R"(","values":[2]})");
  }
  // Every row a refused request could have touched.
  std::vector<std::string> Everything() {
    std::vector<std::string> all;
    // Each row is prefixed with its query, so equal texts from different tables stay distinct and
    // a mismatch names its table.
    for (const char* sql : {"SELECT CONCAT(role_id, ':', menu_id) FROM role_menu ORDER BY role_id, menu_id",
                            "SELECT CONCAT(id, ':', role_id, ':', menu_id) FROM rel_auto ORDER BY id",
                            "SELECT CONCAT_WS(':', role_id, menu_id, note) FROM rel_three",
                            "SELECT CONCAT_WS(':', id, username, password, enable) FROM `user` ORDER BY id",
                            "SELECT COUNT(*) FROM apisql", "SELECT COUNT(*) FROM err_msg"})
      for (auto& row : Column(sql)) all.push_back(sql + std::string(" -> ") + row);
    for (auto& row : Column("SELECT CONCAT(role_id, ':', menu_id) FROM `" + other_ + "`.rel_elsewhere"))
      all.push_back("elsewhere -> " + row);
    return all;
  }

  std::string other_;
};

const std::string kOk = R"({"code":200,"data":{"LastInsertId":0,"RowsAffected":1,"result":{}},"msg":"ok"})";

// The password rewrite of the administrator is refused and the user rows stay as they were.
TEST_F(RelationTables, TheUserTableCannotBeRewritten) {
  // Read by id here and by username after the request, so a change to the id, the name or the
  // password would each break the comparison.
  const std::string admin = Column("SELECT CONCAT_WS(':', id, username, password) FROM `user` WHERE id = 1").at(0);
  EXPECT_EQ(Answer(kRelation, R"({"name":"user","dataname":"username","datavalue":"admin","valuename":"password",)"
                              R"("values":["0cc175b9c0f1b6a831c399e269772661"]})"),
            R"({"code":200,"data":"表 user 不允许改写","msg":"fail"})");
  EXPECT_EQ(Column("SELECT CONCAT_WS(':', id, username, password) FROM `user` WHERE username = 'admin'"),
            std::vector<std::string>{admin});
  EXPECT_EQ(Column("SELECT COUNT(*) FROM `user`"), std::vector<std::string>{"2"});
  EXPECT_NE(Log().find("[UpdateDataRelation refused user username password 表 user 不允许改写]"), std::string::npos)
      << Log();
}

TEST_F(RelationTables, OnlyRelationTablesOfTheCurrentSchemaAreRewritten) {
  struct Case {
    std::string table, key_column, value_column, data;  // data: empty for a rewrite
  };
  // Each row fails on one condition. With id as the key column of rel_auto, menu_id becomes a
  // third column; ROLE_ID is role_id again in another case; and a name qualified with its schema
  // is already refused for its dot.
  const std::vector<Case> refused = {
      {"user", "username", "password", "表 user 不允许改写"},
      {"USER", "id", "username", "表 USER 不允许改写"},
      {"apisql", "sqlname", "sqlstr", "表 apisql 不允许改写"},
      {"err_msg", "err", "msg", "表 err_msg 不允许改写"},  // a relation's shape, all the same
      {"rel_three", "role_id", "menu_id", "表 rel_three 不是 role_id 与 menu_id 两列的关系表"},
      {"item", "name", "qty", "表 item 不是 name 与 qty 两列的关系表"},
      {"rel_auto", "id", "role_id", "表 rel_auto 不是 id 与 role_id 两列的关系表"},
      {"role_menu", "role_id", "nosuch", "表 role_menu 不是 role_id 与 nosuch 两列的关系表"},
      {"role_menu", "role_id", "ROLE_ID", "键列与值列不能相同"},
      {"rel_view", "role_id", "menu_id", "表 rel_view 不是当前库的基本表"},
      {"rel_elsewhere", "role_id", "menu_id", "表 rel_elsewhere 不是当前库的基本表"},
      {"TABLES", "TABLE_NAME", "TABLE_TYPE", "表 TABLES 不是当前库的基本表"},  // information_schema's
      {"nosuch", "role_id", "menu_id", "表 nosuch 不是当前库的基本表"},
      {other_ + ".rel_elsewhere", "role_id", "menu_id", "表名或列名不合法"},
  };
  // Taken before the first refused request and compared once after the last, so a change made by
  // any of them is caught.
  const auto before = Everything();
  for (const auto& c : refused) {
    EXPECT_EQ(Request(c.table, c.key_column, c.value_column), R"({"code":200,"data":")" + c.data + R"(","msg":"fail"})")
        << c.table;
    EXPECT_NE(Log().find("UpdateDataRelation refused " + c.table), std::string::npos) << c.table;
  }
  EXPECT_EQ(Everything(), before);

  // Names in any case; the auto-increment key is no third column.
  EXPECT_EQ(Request("ROLE_MENU", "Role_Id", "MENU_ID"), R"({"code":200,"data":{"LastInsertId":0,"RowsAffected":2,)"
                                                        R"("result":{}},"msg":"ok"})");
  EXPECT_EQ(Request("rel_auto", "role_id", "menu_id"), kOk);
  EXPECT_EQ(Column("SELECT CONCAT(role_id, ':', menu_id) FROM role_menu ORDER BY role_id, menu_id"),
            (std::vector<std::string>{"7:2", "8:1"}));
  EXPECT_EQ(Column("SELECT CONCAT(role_id, ':', menu_id) FROM rel_auto ORDER BY id"), std::vector<std::string>{"7:2"});
}

// [server] RelationTables narrows the tables to its list, and never lets the forbidden ones in.
TEST_F(RelationTables, TheSettingNarrowsTheTables) {
  // Rel_Auto admits a request for REL_AUTO, so entries match without regard to case. Listing
  // err_msg and user changes nothing: they get the same refusal as without a list.
  settings().server.RelationTables = {"Rel_Auto", "err_msg", "user"};
  EXPECT_EQ(Request("role_menu", "role_id", "menu_id"),
            R"({"code":200,"data":"表 role_menu 不在 RelationTables 之列","msg":"fail"})");
  EXPECT_EQ(Request("err_msg", "err", "msg"), R"({"code":200,"data":"表 err_msg 不允许改写","msg":"fail"})");
  EXPECT_EQ(Request("user", "username", "password"), R"({"code":200,"data":"表 user 不允许改写","msg":"fail"})");
  EXPECT_EQ(Column("SELECT COUNT(*) FROM role_menu"), std::vector<std::string>{"3"});
  EXPECT_EQ(Request("REL_AUTO", "role_id", "menu_id"), kOk);
  EXPECT_EQ(Column("SELECT CONCAT(role_id, ':', menu_id) FROM rel_auto"), std::vector<std::string>{"7:2"});
}

TEST_F(TreeTest, MeterRowsAreWrittenWithTheirJsonTypes) {
  // The bare string in the list is passed over without failing the request. Booleans arrive as 1
  // and 0, and a JSON null as NULL.
  EXPECT_EQ(Answer(kMeters, R"({"name":"addReading","list":[
      {"meterNumber":"M1","reading":12.5,"ok":true,"note":null},
      "skipped",
      {"meterNumber":"M2","reading":3,"ok":false,"note":"夜间"}]})"),
            R"({"code":200,"data":"ok","msg":"ok"})");
  EXPECT_EQ(Column("SELECT CONCAT_WS('|', meterNumber, reading, ok, IFNULL(note, 'NULL')) FROM meter_reading"
                   " ORDER BY id"),
            (std::vector<std::string>{"M1|12.5|1|NULL", "M2|3|0|夜间"}));
  EXPECT_EQ(Answer(kMeters, R"({"name":"addReading","list":[]})"), R"({"code":200,"data":"ok","msg":"ok"})");
  // The blank after the comma is part of the member name: "note" is bound as NULL.
  EXPECT_EQ(Answer(kMeters, R"({"name":"addReadingBlank","list":[{"meterNumber":"M1","note":"x"}]})"),
            R"({"code":200,"data":"ok","msg":"ok"})");
  // The first request wrote rows 1 and 2 and the empty list wrote none, so this row has id 3.
  EXPECT_EQ(Column("SELECT IFNULL(note, 'NULL') FROM meter_reading WHERE id = 3"), std::vector<std::string>{"NULL"});
}

TEST_F(TreeTest, AMeterThatDoesNotExistRollsBackEarlierRows) {
  struct Case {
    std::string list, data;
  };
  // Each list starts with the valid M1, whose row would remain if the rows were committed one by
  // one. The number 9 is not taken as a meter number, so the message ends after its two blanks; a
  // nested value is refused by parameter name, followed by the meter.
  const std::vector<Case> cases = {
      {R"([{"meterNumber":"M1"},{"meterNumber":"W1"},{"meterNumber":"M2"}])", "电表不存在  W1"},
      {R"([{"meterNumber":"M1"},{"meterNumber":"M9"}])", "电表不存在  M9"},
      {R"([{"meterNumber":"M1"},{"meterNumber":9}])", "电表不存在  "},
      {R"([{"meterNumber":"M1"},{"meterNumber":"M2","note":{"a":1}}])", "参数 note 不能是对象或数组  M2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Answer(kMeters, R"({"name":"addReading","list":)" + c.list + "}"),
              R"({"code":200,"data":")" + c.data + R"(","msg":"fail"})")
        << c.list;
  // Counted once after all the cases, so a row left by any of them shows.
  EXPECT_EQ(Column("SELECT COUNT(*) FROM meter_reading"), std::vector<std::string>{"0"});
}

TEST_F(TreeTest, MeterRowsNeedAKnownStatement) {
  // The names carry their own quotes, so 5 is sent as a bare number. It and the disabled statement
  // get the same answer as an unknown name.
  for (const char* name : {R"("nosuch")", "5", R"("disabledOne")"})
    EXPECT_EQ(Answer(kMeters, R"({"name":)" + std::string(name) + R"(,"list":[{"meterNumber":"M1"}]})"),
              R"({"code":200,"data":"调用接口不存在","msg":"fail"})")
        << name;
  EXPECT_EQ(Answer(kMeters, "[]"), R"({"code":200,"data":"请求体不是 JSON 对象","msg":"fail"})");
}

}  // namespace
