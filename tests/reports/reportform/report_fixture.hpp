#pragma once
// The report tests' database: the data API schema with a pasture table, report statements set
// per test, and a clock that stands at noon (local time) of a chosen day.
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "clocks/clock.hpp"
#include "data_api/data_api_fixture.hpp"
#include "reports/reportform/reportform.hpp"
#include "support/local_noon.hpp"
#include "support/services.hpp"

namespace report_test {

using testsupport::LocalNoon;

class ReportTest : public data_api_test::DataApiTest {
 protected:
  void SetUp() override {
    DataApiTest::SetUp();
    // The group row sorts first; the pastures follow in sort order, not in name or id order.
    testdb::Run(schema_, {"CREATE TABLE pasture (id INT PRIMARY KEY, name VARCHAR(50) NOT NULL, sort INT NOT NULL)",
                          "INSERT INTO pasture VALUES (1, 'Loravin', 0), (2, 'B', 2), (3, 'A', 1), (4, 'C', 3)"});
  }

  // Stores (or replaces) the report statement under the name.
  void Statement(const std::string& name, const std::string& sql) {
    testdb::Run(schema_, {"DELETE FROM apisql WHERE sqlname = " + Quoted(name),
                          "INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES (" + Quoted(name) + ", " +
                              Quoted(sql) + ", '', 1)"});
  }

  // The report object for the name and the parammaps text, on the test's clock.
  std::optional<nlohmann::json> Report(const std::string& name, const std::string& params = "{}") {
    return reports::reportform::praseReportform(name, nlohmann::json::parse(params),
                                                testsvc::Services(settings(), clock_));
  }

  static std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char ch : text) {
      if (ch == '\'' || ch == '\\') out += ch;
      out += ch;
    }
    return out + "'";
  }

  clocks::FakeClock clock_{LocalNoon(2021, 5, 10)};
};

}  // namespace report_test
