#pragma once
// Two pastures with departments and the six indicator statements over two small figure tables,
// in a schema of the test's own, with an engine and a program folder of its own holding uploads/.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "clocks/clock.hpp"
#include "db/test_schema.hpp"
#include "db_driver/engine.hpp"
#include "file/name_locks.hpp"
#include "setting/setup.hpp"
#include "setting/tempdir.hpp"
#include "support/testdb.hpp"

namespace indicator_test {

// A local time as the clock's time point.
inline clocks::Clock::TimePoint LocalTime(int year, int month, int day, int hour) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

inline std::vector<std::string> IndicatorSchema() {
  const std::string figures =
      "seq INT, pastureId INT, departmentId INT, ftype VARCHAR(40), monthBudget DOUBLE, monthLimit DOUBLE, "
      "qmonthBudget DOUBLE, sumPrice DOUBLE, asave DOUBLE, dac VARCHAR(10), dacY VARCHAR(10)";
  return {
      "CREATE TABLE apisql (id INT AUTO_INCREMENT PRIMARY KEY, sqlname VARCHAR(100), sqlstr TEXT, "
      "params VARCHAR(1000), enable INT NOT NULL DEFAULT 1)",
      "CREATE TABLE pasture (id INT PRIMARY KEY, name VARCHAR(40), isdel INT, sort INT)",
      "CREATE TABLE department (id INT PRIMARY KEY, name VARCHAR(40), pastureId INT, isDel INT, enable INT)",
      "CREATE TABLE iy (" + figures + ", cowNum DOUBLE, saleNum DOUBLE, cowprice DOUBLE, milkprice DOUBLE)",
      "CREATE TABLE im (" + figures + ", num VARCHAR(4))",
      "INSERT INTO pasture VALUES (1,'南山牧场',0,2),(2,'北湖牧场',0,1),(18,'集团',0,0),(3,'旧牧场',1,3)",
      "INSERT INTO department VALUES (11,'挤奶厅',1,0,1),(12,'饲喂班',1,0,1),(13,'已删',1,1,1),(14,'停用',1,0,0),"
      "(1,'同号',1,0,1)",
      // Pasture 1 in total: two water rows (the later stands), one with half-width brackets, no
      // electricity-amount row. Department 11 has fields beyond dacY that its sheet must not show.
      "INSERT INTO iy VALUES (1,1,0,'维修费（万元）',1.5,2,3,4,5,'6%','7%',9,10,11,12),"
      "(2,1,0,'水费（万元）',3,3,3,3,3,'3','3',3,3,3,3),(3,1,0,'水费（万元）',4,4,4,4,4,'4','4',4,4,4,4),"
      "(4,1,0,'水费(万元)',99,99,99,99,99,'99','99',99,99,99,99),"
      "(5,1,11,'维修费（万元）',21,22,23,24,25,'26','27',777,777,777,777)",
      // Pasture 1, electricity in March twice (the later stands) and a month 13 that is passed
      // over; department 11's statement has no num column, so its row fills month 1.
      "INSERT INTO im VALUES (1,1,0,'电费（万元）',31,32,33,34,35,'36','37','3'),"
      "(2,1,0,'电费（万元）',41,42,43,44,45,'46','47','3'),(3,1,0,'维修费（万元）',1,1,1,1,1,'1','1','13'),"
      "(4,1,11,'维修费（万元）',51,52,53,54,55,'56','57','1')",
      "INSERT INTO apisql (sqlname, sqlstr, params) VALUES "
      "('getMailReportMY','select * from iy where pastureId = ? and departmentId = 0 order by seq','pastureId'),"
      "('getMailReportMM','select * from im where ? <> '''' and pastureId = ? and departmentId = 0 order by seq',"
      "'month, pastureId'),"
      "('getMailReportBY','select * from iy where pastureId = ? and departmentId = ? order by seq',"
      "'pastureId,departmentId'),"
      "('getMailReportBM','select ftype,monthBudget,monthLimit,qmonthBudget,sumPrice,asave,dac,dacY from im "
      "where departmentId = ? order by seq','departmentId'),"
      "('getMailReportJY','select ''维修费（万元）'' as ftype, ? as monthBudget','month'),"
      "('getMailReportJM','select * from nosuchtable',NULL)",
  };
}

// Settings records whose program directory is a test's own root.
class UseRoot {
 public:
  explicit UseRoot(const std::filesystem::path& root) { settings.current_path = root.string() + "/"; }
  UseRoot(const UseRoot&) = delete;
  UseRoot& operator=(const UseRoot&) = delete;

  setting::Loaded settings;  // handed to the services
};

class IndicatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    schema_ = restful_test::TestSchema("t_ind");
    testdb::FreshSchema(schema_, IndicatorSchema());
    auto engine = db_driver::Engine::Create(testdb::Options(schema_));
    ASSERT_TRUE(engine.ok()) << engine.error().message;
    engine_ = *engine;
    root_ = dir_.path();
    std::filesystem::create_directories(root_ / "uploads");
  }

  testing_support::TempDir dir_;  // the run's own, removed with the test
  std::string schema_;
  std::shared_ptr<db_driver::Engine> engine_;
  std::filesystem::path root_;
  file::NameLocks saves_;  // the workbooks' name locks
};

}  // namespace indicator_test
