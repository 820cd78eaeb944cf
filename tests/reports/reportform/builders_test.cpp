// Report builders on real rows, with the clock at 2021-05-10.
#include <gtest/gtest.h>

#include "reports/reportform/report_fixture.hpp"

namespace {

using report_test::ReportTest;
using Json = nlohmann::json;

// Checks the envelope and returns the chart inside. A missing report counts as a failure and is
// read as null, so the empty optional is never dereferenced.
Json Chart(const std::optional<Json>& report) {
  EXPECT_TRUE(report.has_value());
  EXPECT_EQ(report.value_or(Json{})["code"], 0);
  EXPECT_EQ(report.value_or(Json{})["message"], "ok");
  return report.value_or(Json{})["chart_data"];
}

// The series hold text, and JSON keeps "0" apart from the number 0, so expected values are built
// from strings.
Json Texts(std::initializer_list<const char*> texts) {
  Json out = Json::array();
  for (const char* t : texts) out.push_back(t);
  return out;
}

// Builds a flat series, such as twelve months of "0".
Json Repeat(int n, const char* text) {
  Json out = Json::array();
  for (int i = 0; i < n; ++i) out.push_back(text);
  return out;
}

class SeriesTest : public ReportTest {
 protected:
  // A has two rows in February 2021, which sum to 10.5 + 1 = 11.50. The DECIMAL column gives two
  // decimals, so a figure from a row can be told from a filled-in "0".
  void SetUp() override {
    ReportTest::SetUp();
    testdb::Run(schema_, {"CREATE TABLE fee (pasture VARCHAR(50), day DATE, amount DECIMAL(10, 2))",
                          "INSERT INTO fee VALUES ('A', '2021-02-03', 10.5), ('A', '2021-02-20', 1),"
                          " ('A', '2021-07-01', 3), ('A', '2020-02-11', 8), ('A', '2020-12-31', 1),"
                          " ('B', '2021-03-01', 99), ('A', '2021-05-03', 4), ('A', '2020-05-31', 6)"});
  }
};

TEST_F(SeriesTest, MonthsOfThisYearAgainstLastYear) {
  // The same statement serves both series: the report runs it once for the asked year and once for
  // the year before.
  Statement("getPastureSumMonthElec",
            "SELECT DATE_FORMAT(day, '%Y-%m') AS month, SUM(amount) AS psum FROM fee WHERE pasture = ?"
            " AND YEAR(day) = ? GROUP BY month ORDER BY month");
  const auto chart = Chart(Report("getPastureSumMonthElec", R"({"pastureName":"A","receiveTime":"2021"})"));
  EXPECT_EQ(chart["months"][0], "2021-01");
  EXPECT_EQ(chart["months"][11], "2021-12");
  // "0" up to the running month, "" after it, but a row of a later month still shows.
  EXPECT_EQ(chart["nowYear"], Texts({"0", "11.50", "0", "0", "4.00", "", "3.00", "", "", "", "", ""}));
  // Last year is over, so its empty months read "0" right up to December, with no cut-off at May.
  EXPECT_EQ(chart["lastYear"], Texts({"0", "8.00", "0", "0", "6.00", "0", "0", "0", "0", "0", "0", "1.00"}));

  // A past year has no cut-off.
  const auto past = Chart(Report("getPastureSumMonthElec", R"({"pastureName":"B","receiveTime":"2020"})"));
  // B has a row in 2021 only, so 2020 is filled throughout, the months after May included.
  EXPECT_EQ(past["nowYear"], Repeat(12, "0"));
}

TEST_F(SeriesTest, DaysOfAMonthAgainstTheSameMonthLastYear) {
  Statement("getPastureSumDayWater",
            "SELECT DATE_FORMAT(day, '%Y-%m-%d') AS month, SUM(amount) AS psum FROM fee WHERE pasture = ?"
            " AND DATE_FORMAT(day, '%Y-%m') = ? GROUP BY day ORDER BY day");
  const auto chart = Chart(Report("getPastureSumDayWater", R"({"pastureName":"A","receiveTime":"2021-05"})"));
  ASSERT_EQ(chart["day"].size(), 31u);
  EXPECT_EQ(chart["day"][0], "1");
  EXPECT_EQ(chart["day"][30], "31");
  // Ten days up to the clock's May 10 read "0" and the remaining 21 are empty, 31 in all. The row
  // of May 3 stands at index 2.
  Json now = Repeat(10, "0");
  now[2] = "4.00";
  for (int i = 0; i < 21; ++i) now.push_back("");
  EXPECT_EQ(chart["nowYear"], now);
  Json last = Repeat(31, "0");
  // May 31, 2020 stands at index 30, although this year's series is already empty there.
  last[30] = "6.00";
  EXPECT_EQ(chart["lastYear"], last);

  // February of a leap year has 29 points; last year's February 11 stands at its day.
  const auto leap = Chart(Report("getPastureSumDayWater", R"({"pastureName":"A","receiveTime":"2024-02"})"));
  EXPECT_EQ(leap["day"].size(), 29u);
  // The asked month sets the length of both series: 2023 had only 28 days in February, yet its
  // series has 29 points too.
  EXPECT_EQ(leap["lastYear"].size(), 29u);
  EXPECT_EQ(Chart(Report("getPastureSumDayWater", R"({"pastureName":"A","receiveTime":"2021-02"})"))["lastYear"][10],
            "8.00");
}

TEST_F(SeriesTest, TwoRowsForOnePointBothAppend) {
  // There is no GROUP BY, so the two February rows stay apart. The two comparisons with '' only
  // take up values that the test has no other use for.
  Statement("geteCowElecMonthList",
            "SELECT DATE_FORMAT(day, '%Y-%m') AS month, amount AS psum, 'b' AS lsum FROM fee WHERE YEAR(day) = ?"
            " AND ? <> '' AND ? <> '' AND pasture = ? ORDER BY day");
  const auto chart = Chart(Report("geteCowElecMonthList", R"({"year":"2021","pastureName":"A"})"));
  // February's second row pushes all later months back by one: May's 4.00 stands at index 5
  // instead of 4, and the series has 13 entries. This report has no cut-off, so the months after
  // May read "0".
  EXPECT_EQ(chart["nowYear"], Texts({"0", "10.50", "1.00", "0", "0", "4.00", "0", "3.00", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(chart["budgetYear"], Texts({"0", "b", "b", "0", "0", "b", "0", "b", "0", "0", "0", "0", "0"}));
  // In 2020 no month has more than one row, so this series keeps its twelve entries.
  EXPECT_EQ(chart["lastYear"].size(), 12u);
}

TEST_F(ReportTest, StatusSharesInPercentWithTwoDecimals) {
  // B's row is of the day before and is not selected. Z has a row for the day but is not among the
  // report's pastures, so it does not appear.
  testdb::Run(schema_, {"CREATE TABLE eqstat (day CHAR(10), pastureName VARCHAR(50), eqUse INT, eqXZ INT, eqBF INT,"
                        " eqFC VARCHAR(10), eqSum INT)",
                        "INSERT INTO eqstat VALUES ('2021-05-10', 'A', 1, 23, 0, '2.0', 32),"
                        " ('2021-05-10', 'C', 23, 137, 0, '0', 160), ('2021-05-10', 'Loravin', 0, 1, 0, '0', 0),"
                        " ('2021-05-10', 'Z', 1, 1, 1, '1', 3), ('2021-05-09', 'B', 1, 1, 1, '1', 4)"});
  Statement("getEqRunSurveyListPasture",
            "SELECT pastureName, eqUse, eqXZ, eqBF, eqFC, eqSum FROM eqstat WHERE day = ?");
  const auto chart = Chart(Report("getEqRunSurveyListPasture", R"({"praseTime":"2021-05-10"})"));
  // Every pasture in sort order, the group row too; a pasture without a row shows "0".
  EXPECT_EQ(chart["pastureName"], Texts({"Loravin", "A", "B", "C"}));
  // A has 1 of 32 = 3.125 percent, an exact half that rounds to the even digit, 3.12. C has 23 of
  // 160, which is 14.375 on paper and is expected as 14.37, as 0.14375 has no exact binary form.
  // The group row divides by a sum of 0: 0/0 gives NaN here and 1/0 gives +Inf below.
  EXPECT_EQ(chart["eqUseRate"], Texts({"NaN", "3.12", "0", "14.37"}));
  EXPECT_EQ(chart["eqXZRate"], Texts({"+Inf", "71.88", "0", "85.62"}));
  EXPECT_EQ(chart["eqBFRate"], Texts({"NaN", "0.00", "0", "0.00"}));
  // A's eqFC is the text "2.0", which is not read as a whole number and counts as 0, so the share
  // is 0.00 and not 6.25.
  EXPECT_EQ(chart["eqFCRate"], Texts({"NaN", "0.00", "0", "0.00"}));
}

class PastureCompareTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    // The rows of May 10 and 11 lie on either side of the clock's day, with amounts of 100 after
    // it, so a wrong end date shows at once in the sum.
    testdb::Run(schema_, {"CREATE TABLE cost (pasture VARCHAR(50), day DATE, amount DECIMAL(10, 2), budget INT)",
                          "INSERT INTO cost VALUES ('A', '2021-05-10', 5, 7), ('A', '2021-05-11', 100, 0),"
                          " ('A', '2020-05-10', 2, 0), ('A', '2020-05-11', 100, 0), ('Loravin', '2021-01-01', 1, 1),"
                          " ('B ', '2021-01-01', 1, 1), ('C', '2019-06-01', 3, 0)"});
    // The figure of the dates the run was given, with the dates in the budget column.
    Statement("geteCowElecList",
              "SELECT pasture AS name, SUM(amount) AS psum, CONCAT(?, '..', ?) AS lsum FROM cost WHERE YEAR(day) >= ?"
              " AND day <= ? AND ? <> '' AND ? <> '' GROUP BY pasture ORDER BY pasture");
  }
};

TEST_F(PastureCompareTest, TheRunningYearEndsTodayAndAYearBefore) {
  const auto chart = Chart(Report("geteCowElecList", R"({"year":"2021"})"));
  EXPECT_EQ(chart["pasture"], Texts({"A", "B", "C"}));
  // A gets 5 because the 100 of May 11 is past the end date. The row named "B " does have an
  // amount in the range, but the trailing space keeps it from matching B, which is filled with
  // "0.0000".
  EXPECT_EQ(chart["nowYear"], Texts({"5.00", "0.0000", "0.0000"}));
  EXPECT_EQ(chart["budgetYear"], Texts({"2021..2021-05-10", "0.0000", "0.0000"}));
  // The run for last year covers 2020 up to May 10, so A gets 2; C's only row is from 2019 and
  // falls outside.
  EXPECT_EQ(chart["lastYear"], Texts({"2.00", "0.0000", "0.0000"}));
}

TEST_F(PastureCompareTest, APastYearEndsOnItsLastDayForBothRuns) {
  const auto chart = Chart(Report("geteCowElecList", R"({"year":"2020"})"));
  // The whole of 2020 counts here, so A gets 2 + 100 = 102.
  EXPECT_EQ(chart["nowYear"], Texts({"102.00", "0.0000", "0.0000"}));
  EXPECT_EQ(chart["budgetYear"], Texts({"2020..2020-12-31", "0.0000", "0.0000"}));
  // The previous-year run starts in 2019 and ends with 2020.
  EXPECT_EQ(chart["lastYear"], Texts({"102.00", "0.0000", "3.00"}));
}

TEST_F(PastureCompareTest, LeapDayRunsLastYearToMarchFirst) {
  clock_.Set(report_test::LocalNoon(2024, 2, 29));
  // Puts the values it was given into the figure itself, so that the chart shows which dates each
  // run received.
  Statement("getpSumNowDiesel", "SELECT 'A' AS name, CONCAT(?, '|', ?, '|', ?) AS psum");
  const auto chart = Chart(Report("getpSumNowDiesel", R"({"receiveTime":"2024"})"));
  // The run for the asked year gets two empty dates and the year. Pastures without a row are
  // filled with "0" here, not "0.0000".
  EXPECT_EQ(chart["nowYear"], Texts({"||2024", "0", "0"}));
  // 2023 has no February 29, so one year before the clock's day becomes March 1.
  EXPECT_EQ(chart["lastYear"], Texts({"2023-03-01|2023-03-01|2023", "0", "0"}));
}

TEST_F(ReportTest, HomePagePanels) {
  // ORDER BY n fixes the order of the rows, which decides which of A's two rows comes last.
  Statement("homepagePastureInfor",
            "SELECT * FROM (SELECT 1 AS n, 'A' AS name, 1 AS longitude, 2 AS latitude UNION ALL"
            " SELECT 2, 'B', 3, 4 UNION ALL SELECT 3, 'A', 5, 6) t ORDER BY n");
  // data1 is one object keyed by name, so A's later 5 and 6 replace 1 and 2. data2 is a list and
  // keeps all three rows, with the name as the value too.
  EXPECT_EQ(Report("homepagePastureInfor"),
            Json::parse(R"({"code":0,"message":"ok","data1":[{"A":["5","6"],"B":["3","4"]}],)"
                        R"("data2":[{"name":"A","value":"A"},{"name":"B","value":"B"},{"name":"A","value":"A"}]})"));

  // The last row wins; data6 and data7 repeat data2 and data3; a NULL reads as "".
  Statement(
      "homepageFeeWater",
      "SELECT * FROM (SELECT 1 AS n, 1 AS monthBudget, 2 AS sumPrice, 3 AS monthBudgetL, 4 AS sumPriceL,"
      " 5 AS cowS UNION ALL SELECT 2, 10, 20, 30, 40, NULL) t WHERE CONCAT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?) = 'PPPPPPPPPP'"
      " ORDER BY n");
  // The statement yields rows only if all ten placeholders receive the pasture name; data1 repeats
  // the type parameter.
  EXPECT_EQ(Report("homepageFeeWater", R"({"pastureName":"P","type":"w"})"),
            Json::parse(R"({"code":0,"message":"ok","data1":["w"],"data2":["10"],"data3":["20"],"data4":["30"],)"
                        R"("data5":["40"],"data6":["10"],"data7":["20"],"data8":[""]})"));

  Statement("getEqRunSurveyListDay",
            "SELECT * FROM (SELECT 1 AS n, 8 AS eqUse, 1 AS eqXZ, 2 AS eqBF, 0 AS eqFC, 11 AS eqSum UNION ALL"
            " SELECT 2, 9, 9, 9, 9, 36) t WHERE ? = 'P' AND ? = 'd' ORDER BY n");
  // Here the first row wins: the total is its 11 and not the second row's 36, and its four counts
  // become named slices.
  EXPECT_EQ(Report("getEqRunSurveyListDay", R"({"pastureName":"P","praseTime":"d"})"),
            Json::parse(R"({"code":0,"message":"ok","total":"11","psm":[{"name":"在用","value":"8"},)"
                        R"({"name":"闲置","value":"1"},{"name":"报废","value":"2"},{"name":"封存","value":"0"}]})"));
  // No row matches pasture Q, and this panel then answers with no report at all.
  EXPECT_EQ(Report("getEqRunSurveyListDay", R"({"pastureName":"Q","praseTime":"d"})"), std::nullopt);
}

// The name also becomes the test's name, so it has to be made of characters GoogleTest accepts
// there. An empty report means that none is expected.
struct MissingCase {
  const char* name;
  const char* params;
  std::optional<Json> report;
};

// GoogleTest finds this overload through the type's namespace and prints the name; without it a
// failure would show the struct's raw bytes.
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class MissingStatement : public ReportTest, public ::testing::WithParamInterface<MissingCase> {};

// Without a statement (or with one that fails) a report answers empty or filled series.
TEST_P(MissingStatement, Empty) {
  const auto& c = GetParam();
  // No statement is registered before the call, so the answer consists of the report's own
  // filling.
  EXPECT_EQ(Report(c.name, c.params), c.report);
}

// Writes the twelve labels with two-digit months, such as "2020-01" and "2020-12".
Json Months(const char* year) {
  Json out = Json::array();
  for (int i = 1; i <= 12; ++i) out.push_back(std::string(year) + (i < 10 ? "-0" : "-") + std::to_string(i));
  return out;
}

// Wraps a chart in the envelope that Chart checks and removes in the tests above.
Json Object(Json chart) { return Json{{"code", 0}, {"message", "ok"}, {"chart_data", std::move(chart)}}; }

// The filling differs by report. With the clock in May 2021, the monthly series of 2021 have five
// "0" and then seven "". getPastureSumDay, asked for 2021-07, also answers with the twelve months
// of 2021. Pasture lists still name A, B and C, the fee panel gives lists holding one "", other
// panels give empty lists, and getEqRunSurveyListDay gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Reports, MissingStatement,
    ::testing::Values(
        MissingCase{
            "getReportEqCostMonth", R"({"receiveTime":"2020"})",
            Object({{"months", Months("2020")}, {"upkeepCost", Repeat(12, "0")}, {"repireCost", Repeat(12, "0")}})},
        MissingCase{"getPastureSumMonth", R"({"receiveTime":"2021"})",
                    Object({{"months", Months("2021")},
                            {"nowYear", Texts({"0", "0", "0", "0", "0", "", "", "", "", "", "", ""})},
                            {"lastYear", Repeat(12, "0")}})},
        MissingCase{"getPastureSumDay", R"({"receiveTime":"2021-07"})",
                    Object({{"months", Months("2021")},
                            {"nowYear", Texts({"0", "0", "0", "0", "0", "", "", "", "", "", "", ""})},
                            {"lastYear", Repeat(12, "0")}})},
        MissingCase{"geteCowWaterList", R"({"year":"2021"})",
                    Object({{"pasture", Texts({"A", "B", "C"})},
                            {"nowYear", Repeat(3, "0.0000")},
                            {"budgetYear", Repeat(3, "0.0000")},
                            {"lastYear", Repeat(3, "0.0000")}})},
        MissingCase{"getReportEqCostYear", "{}",
                    Object({{"year", Json::array()}, {"upkeepCost", Json::array()}, {"repireCost", Json::array()}})},
        MissingCase{"geteqclassFeeSum", "{}", Object({{"data1", Json::array()}, {"data2", Json::array()}})},
        MissingCase{"homepageFeeDiesel", R"({"type":"d"})",
                    Json{{"code", 0},
                         {"message", "ok"},
                         {"data1", Texts({"d"})},
                         {"data2", Texts({""})},
                         {"data3", Texts({""})},
                         {"data4", Texts({""})},
                         {"data5", Texts({""})},
                         {"data6", Texts({""})},
                         {"data7", Texts({""})},
                         {"data8", Texts({""})}}},
        MissingCase{"homepageEqRunstatueListPasture", R"({"type":"t"})",
                    Json{{"code", 0},
                         {"message", "ok"},
                         {"data1", Json::array()},
                         {"data2", Json::array()},
                         {"data3", Texts({"t"})}}},
        MissingCase{
            "homepagePastureInfor", "{}",
            Json{{"code", 0}, {"message", "ok"}, {"data1", Json::array({Json::object()})}, {"data2", Json::array()}}},
        MissingCase{"getEqRunSurveyListDay", "{}", std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
