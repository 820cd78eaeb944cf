/*
 * Sets up a small, fixed set of tables and named statements for tests that read trees, write bills
 * with lines, rewrite relations and import readings. TreeSchema returns the SQL as an ordered
 * list, and TreeTest runs it in the test's schema once the base fixture has made that schema
 * ready. A test then names a statement in its request, and the params text of that apisql row
 * decides which value goes to which question mark.
 */
#pragma once
// The data API fixture with the tables of the tree read, the executor, the relation rewrite and
// the meter rows, and their named statements.
#include <string>
#include <vector>

#include "data_api/data_api_fixture.hpp"

namespace tree_test {

// In menu, parent 0 marks a top row: 1 has the children 2 and 3, and 2 has 4, while 6 and 7 are
// each other's parent and form a cycle no top row reaches. The CHECK on role_menu makes the server
// refuse a menu_id of 100 or more.
inline std::vector<std::string> TreeSchema() {
  // Each table has to come before its INSERT. The params names stand in the order of the question
  // marks, some with blanks around them such as ' id ', which have to be trimmed before a name can
  // match.
  return {
      "CREATE TABLE menu (id INT PRIMARY KEY, parent_id INT NOT NULL, title VARCHAR(50))",
      "INSERT INTO menu VALUES (1, 0, '设备'), (2, 1, '台账'), (3, 1, '保养'), (4, 2, '明细'), (5, 0, '备件'),"
      " (6, 7, '甲'), (7, 6, '乙')",
      "CREATE TABLE bill_head (id INT AUTO_INCREMENT PRIMARY KEY, code VARCHAR(20) NOT NULL UNIQUE,"
      " pasture VARCHAR(20), created_by VARCHAR(20), made_at DATETIME, price DECIMAL(10,2), ratio DOUBLE)",
      "INSERT INTO bill_head (id, code, pasture, made_at, price, ratio) VALUES"
      " (100, 'HD-0', '北坡', '2024-05-06 07:08:09', 123456.78, 2.5)",
      "CREATE TABLE bill_line (id INT AUTO_INCREMENT PRIMARY KEY, head_id INT NOT NULL, part VARCHAR(20),"
      " qty INT)",
      "CREATE TABLE role_menu (role_id INT NOT NULL, menu_id INT NOT NULL, CHECK (menu_id < 100))",
      "INSERT INTO role_menu VALUES (7, 1), (7, 3), (8, 1)",
      "CREATE TABLE measure (id INT AUTO_INCREMENT PRIMARY KEY, meterNumber VARCHAR(20), meterType VARCHAR(10),"
      " isdel INT)",
      "INSERT INTO measure (meterNumber, meterType, isdel) VALUES ('M1', '电表', 0), ('M2', '电表', 0),"
      " ('W1', '水表', 0), ('M9', '电表', 1)",
      "CREATE TABLE meter_reading (id INT AUTO_INCREMENT PRIMARY KEY, meterNumber VARCHAR(20), reading DOUBLE,"
      " ok TINYINT, note VARCHAR(20))",
      "INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES"
      " ('getMenus', 'SELECT id, title, (SELECT COUNT(*) FROM menu c WHERE c.parent_id = m.id) AS haschildren"
      " FROM menu m WHERE m.parent_id = ? ORDER BY id', 'id', 1),"
      " ('getMenusPlain', 'SELECT id, title FROM menu WHERE parent_id = ? ORDER BY id', ' id ', 1),"
      " ('getMenusAs', 'SELECT id, ? AS who FROM menu WHERE parent_id = ? ORDER BY id', 'jwt_username,parent', 1),"
      " ('addHead', 'INSERT INTO bill_head (code, pasture, created_by) VALUES (?, ?, ?)',"
      " 'code, pasture, jwt_username', 1),"
      " ('addLine', 'INSERT INTO bill_line (head_id, part, qty) VALUES (?, ?, ?)', 'headId, part, qty', 1),"
      " ('checkCode', 'SELECT CASE WHEN COUNT(*) > 0 THEN ''单号已存在'' ELSE '''' END AS vmsg"
      " FROM bill_head WHERE code = ?', 'code', 1),"
      " ('getHead', 'SELECT id, code, made_at, price, ratio FROM bill_head WHERE code = ?', 'code', 1),"
      " ('getHeads', 'SELECT code FROM bill_head ORDER BY id', '', 1),"
      " ('batchPartsSH', 'UPDATE bill_head SET pasture = ? WHERE id = ?', 'pasture, id', 1),"
      " ('addReading', 'INSERT INTO meter_reading (meterNumber, reading, ok, note) VALUES (?, ?, ?, ?)',"
      " 'meterNumber,reading,ok,note', 1),"
      " ('addReadingBlank', 'INSERT INTO meter_reading (meterNumber, note) VALUES (?, ?)', 'meterNumber, note', 1),"
      " ('whoForm', 'SELECT ? AS who', 'JwtUserName', 1)",
  };
}

class TreeTest : public data_api_test::DataApiTest {
 protected:
  void SetUp() override {
    DataApiTest::SetUp();
    // DataApiTest::SetUp comes first because the list inserts into apisql without creating it.
    testdb::Run(schema_, TreeSchema());
  }
};

}  // namespace tree_test
