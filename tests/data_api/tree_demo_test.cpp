// The demo installation's menu tree, parts bills, meters and role menus (db/11_tree_demo.sql), as
// scripts/test.sh loaded them, run through the service's router with the README's requests. The
// tables and statements are copied into the test's own schema.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "data_api/data_api_fixture.hpp"

namespace {

using data_api_test::DataApiTest;

// SetUp clones the demo tables and five named statements into the test's own schema, so the
// writing tests leave the demo database as it was and each test starts from the same rows.
class TreeDemo : public DataApiTest {
 protected:
  void SetUp() override {
    DataApiTest::SetUp();
    // The prefix is the quoted database name with a dot; without it the sources would be looked up
    // in the test's own schema.
    const std::string demo = "`" + testdb::Options().database + "`.";
    std::vector<std::string> copy;
    for (const char* table :
         {"menu_demo", "role_menu_demo", "measure", "meter_reading_demo", "parts_bill_demo", "parts_bill_line_demo"}) {
      // LIKE copies columns and indexes but no rows, and each table must exist before the INSERT
      // that fills it.
      copy.push_back(std::string("CREATE TABLE ") + table + " LIKE " + demo + table);
      copy.push_back(std::string("INSERT INTO ") + table + " SELECT * FROM " + demo + table);
    }
    copy.push_back("INSERT INTO apisql (sqlname, sqlstr, params, enable) SELECT sqlname, sqlstr, params, enable FROM " +
                   demo +
                   "apisql WHERE sqlname IN ('getMenuDemoTree', 'addMeterReadingDemo', 'checkPartsBillDemo',"
                   " 'addPartsBillDemo', 'addPartsBillLineDemo')");
    testdb::Run(schema_, copy);
  }
};

TEST_F(TreeDemo, TheMenuTreeNestsEveryLevel) {
  auto tree = nlohmann::json::parse(
      Answer("/authdata/GetRecuDataByName", R"({"name":"getMenuDemoTree","idname":"id","parammaps":{"id":0}})"));
  ASSERT_EQ(tree["msg"], "ok") << tree;
  // The lambda calls itself through the std::function it captures by reference. A row counts one
  // plus its descendants: a row with two leaves below it gives 3.
  std::function<int(const nlohmann::json&)> count = [&](const nlohmann::json& rows) {
    int n = 0;
    for (const auto& row : rows) n += 1 + (row.contains("children") ? count(row["children"]) : 0);
    return n;
  };
  EXPECT_EQ(std::to_string(count(tree["data"])), Column("SELECT COUNT(*) FROM menu_demo").at(0));
}

TEST_F(TreeDemo, TheBillIsWrittenOnceWithItsLines) {
  // The steps share common.code. The v step checks it, the e step inserts the head, and the lines
  // step supplies two rows; its child runs once per row, with @row naming the current row and
  // @addPartsBillDemo.LastInsertId linking it to the new head.
  const std::string bill = R"({"common":{"returnmap":1,"code":"LY-001"},"data":[
    {"name":"checkPartsBillDemo","type":"v","parammaps":{"code":"@common.code"}},
    {"name":"addPartsBillDemo","type":"e","parammaps":{"code":"@common.code","pasture":"南山牧场"}},
    {"name":"lines","resultmaps":{"list":[{"part":"皮带","qty":2},{"part":"刀片","qty":5}]},"children":[
      {"name":"addPartsBillLineDemo","type":"e","parammaps":{"billId":"@addPartsBillDemo.LastInsertId",
       "part":"@row.part","qty":"@row.qty"}}]}]})";
  auto first = nlohmann::json::parse(Answer("/authdata/ExecDataByConfig", bill));
  ASSERT_EQ(first["msg"], "ok") << first;
  // The request names no creator; alice is the login name. Ordering by line id gives the lines in
  // the order they were inserted.
  EXPECT_EQ(Column("SELECT CONCAT(b.code, ' ', b.created_by, ' ', l.part, ' ', l.qty) FROM parts_bill_demo b"
                   " JOIN parts_bill_line_demo l ON l.bill_id = b.id ORDER BY l.id"),
            (std::vector<std::string>{"LY-001 alice 皮带 2", "LY-001 alice 刀片 5"}));
  // Sent again, the bill fails at the check because LY-001 is present, and the line count of 2
  // shows that no further lines were added.
  EXPECT_EQ(Answer("/authdata/ExecDataByConfig", bill), R"({"code":200,"data":"领用单号已存在","msg":"fail"})");
  EXPECT_EQ(Column("SELECT COUNT(*) FROM parts_bill_line_demo"), std::vector<std::string>{"2"});
}

TEST_F(TreeDemo, MetersAndRoleMenus) {
  EXPECT_EQ(Answer("/authdata/PostThirdPartyData", R"({"name":"addMeterReadingDemo","list":[
      {"meterNumber":"DB-001","reading":1520.5,"readAt":"2024-06-01 08:00:00"},
      {"meterNumber":"DB-002","reading":860,"readAt":"2024-06-01 08:00:00"}]})"),
            R"({"code":200,"data":"ok","msg":"ok"})");
  EXPECT_EQ(Column("SELECT COUNT(*) FROM meter_reading_demo"), std::vector<std::string>{"2"});
  EXPECT_EQ(Answer("/authdata/UpdateDataRelation",
                   R"({"name":"role_menu_demo","dataname":"role_id","datavalue":1,"valuename":"menu_id",)"
                   R"("values":[1,3]})"),
            R"({"code":200,"data":{"LastInsertId":0,"RowsAffected":2,"result":{}},"msg":"ok"})");
  // Comparing the exact list would expose a menu left over for role 1.
  EXPECT_EQ(Column("SELECT menu_id FROM role_menu_demo WHERE role_id = 1 ORDER BY menu_id"),
            (std::vector<std::string>{"1", "3"}));
}

}  // namespace
