// The relation rewrite and the meter rows through the service's router against the real database.
#include <gtest/gtest.h>

#include "api/tree_fixture.hpp"

namespace {

using tree_test::TreeTest;

const std::string kRelation = "/authdata/UpdateDataRelation";
const std::string kMeters = "/authdata/PostThirdPartyData";

// values is pasted in as raw JSON text and must bring its own leading comma, as in ,"values":[1];
// an empty string leaves the member out altogether. The key value is fixed at 7 and the value
// column at menu_id.
std::string Relation(const std::string& table, const std::string& key_column, const std::string& values) {
  return R"({"name":")" + table + R"(","dataname":")" + key_column + R"(","datavalue":7,"valuename":"menu_id")" +
         values + "}";
}

// Role 7 starts with menus 1 and 3. The list [3,"5",5] removes 1, keeps 3 and adds 5 once, since
// the text "5" and the number 5 count as the same value. RowsAffected is 1 although one row goes
// and another comes.
TEST_F(TreeTest, RelationAddsKeepsAndRemoves) {
  EXPECT_EQ(Answer(kRelation, Relation("role_menu", "role_id", R"(,"values":[3,"5",5])")),
            R"({"code":200,"data":{"LastInsertId":0,"RowsAffected":1,"result":{}},"msg":"ok"})");
  EXPECT_EQ(Column("SELECT CONCAT(role_id, ':', menu_id) FROM role_menu ORDER BY role_id, menu_id"),
            (std::vector<std::string>{"7:3", "7:5", "8:1"}));
  // An empty list removes both remaining rows of role 7. Leaving "values" out afterwards is
  // accepted too and changes nothing, and the row of role 8 stays through all three calls.
  EXPECT_EQ(Answer(kRelation, Relation("role_menu", "role_id", R"(,"values":[])")),
            R"({"code":200,"data":{"LastInsertId":0,"RowsAffected":2,"result":{}},"msg":"ok"})");
  EXPECT_EQ(Answer(kRelation, Relation("role_menu", "role_id", "")),
            R"({"code":200,"data":{"LastInsertId":0,"RowsAffected":0,"result":{}},"msg":"ok"})");
  EXPECT_EQ(Column("SELECT CONCAT(role_id, ':', menu_id) FROM role_menu"), std::vector<std::string>{"8:1"});
}

// menu_id must stay below 100: the insert of 500 fails after that of 5, and neither is kept.
TEST_F(TreeTest, RelationFailureRollsBackEveryStep) {
  std::string answer = Answer(kRelation, Relation("role_menu", "role_id", R"(,"values":[5,500])"));
  // rfind with position 0 is a prefix test; the rest of the server's message is left open.
  EXPECT_EQ(answer.rfind(R"({"code":200,"data":"Error 4025: CONSTRAINT)", 0), 0u) << answer;
  // Menus 1 and 3 are not in the list [5,500], yet both are still there, so removals are undone
  // along with the insert of 5.
  EXPECT_EQ(Column("SELECT CONCAT(role_id, ':', menu_id) FROM role_menu ORDER BY role_id, menu_id"),
            (std::vector<std::string>{"7:1", "7:3", "8:1"}));
}

// Names with blanks, semicolons or backquotes and the empty name are refused, and so is the table
// apisql however its letters are cased.
TEST_F(TreeTest, RelationRefusesOddNamesAndTheStatementStore) {
  for (const auto& [table, column] : std::vector<std::pair<std::string, std::string>>{
           {"role_menu; drop table menu", "role_id"},
           {"role_menu", "role id"},
           {"role_menu", "role_id`"},
           {"role_menu", ""},
           {"apisql", "id"},
           {"ApiSql", "id"},
       }) {
    EXPECT_EQ(Answer(kRelation, Relation(table, column, R"(,"values":[1])")),
              R"({"code":200,"data":"表名或列名不合法","msg":"fail"})")
        << table << " " << column;
  }
  EXPECT_EQ(Column("SELECT COUNT(*) FROM role_menu"), std::vector<std::string>{"3"});
  // Relation sends datavalue 7, so with the key column id a rewrite of apisql would have touched
  // the row with id 7.
  EXPECT_EQ(Column("SELECT COUNT(*) FROM apisql WHERE id = 7"), std::vector<std::string>{"1"});
}

// List items that are not objects are passed over without an error: three items give two rows.
TEST_F(TreeTest, MeterRowsAreWrittenWithTheirJsonTypes) {
  EXPECT_EQ(Answer(kMeters, R"({"name":"addReading","list":[
      {"meterNumber":"M1","reading":12.5,"ok":true,"note":null},
      "skipped",
      {"meterNumber":"M2","reading":3,"ok":false,"note":"夜间"}]})"),
            R"({"code":200,"data":"ok","msg":"ok"})");
  // CONCAT_WS leaves NULL arguments out, so IFNULL is needed to make the missing note visible.
  // true and false arrive as 1 and 0.
  EXPECT_EQ(Column("SELECT CONCAT_WS('|', meterNumber, reading, ok, IFNULL(note, 'NULL')) FROM meter_reading"
                   " ORDER BY id"),
            (std::vector<std::string>{"M1|12.5|1|NULL", "M2|3|0|夜间"}));
  EXPECT_EQ(Answer(kMeters, R"({"name":"addReading","list":[]})"), R"({"code":200,"data":"ok","msg":"ok"})");
  // The blank after the comma is part of the member name: "note" is bound as NULL.
  EXPECT_EQ(Answer(kMeters, R"({"name":"addReadingBlank","list":[{"meterNumber":"M1","note":"x"}]})"),
            R"({"code":200,"data":"ok","msg":"ok"})");
  // The first call used ids 1 and 2 and the empty list none, so this row has id 3.
  EXPECT_EQ(Column("SELECT IFNULL(note, 'NULL') FROM meter_reading WHERE id = 3"), std::vector<std::string>{"NULL"});
}

// Each list begins with a good M1 and fails at its second item. The message ends with the meter
// number of the failing item, which is empty when meterNumber is the number 9 and not text.
TEST_F(TreeTest, AMeterThatDoesNotExistRollsBackEarlierRows) {
  struct Case {
    std::string list, data;
  };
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
  // One count after the loop covers all four cases, as a row kept by any of them would still be
  // there.
  EXPECT_EQ(Column("SELECT COUNT(*) FROM meter_reading"), std::vector<std::string>{"0"});
}

TEST_F(TreeTest, MeterRowsNeedAKnownStatement) {
  // The names carry their own JSON quotes so that 5 can be sent as a number. Unknown, non-text and
  // disabled names get the same answer.
  for (const char* name : {R"("nosuch")", "5", R"("disabledOne")"})
    EXPECT_EQ(Answer(kMeters, R"({"name":)" + std::string(name) + R"(,"list":[{"meterNumber":"M1"}]})"),
              R"({"code":200,"data":"调用接口不存在","msg":"fail"})")
        << name;
  EXPECT_EQ(Answer(kMeters, "[]"), R"({"code":200,"data":"请求体不是 JSON 对象","msg":"fail"})");
}

}  // namespace
