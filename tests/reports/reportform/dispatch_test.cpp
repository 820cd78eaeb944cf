// Every report name against an echo statement that hands its bound arguments back, joined by
// "|", in a column the report shows: a wrong builder, a wrong argument count (the statement then
// fails) or a wrong order shows in the answer.
#include <gtest/gtest.h>

#include <set>

#include "reports/reportform/report_fixture.hpp"

namespace {

using report_test::ReportTest;

// One check on the answer: the pointer is a JSON pointer such as /data1/0, and the value found
// there is compared as a string.
struct Shown {
  std::string pointer;   // where in the report object
  std::string expected;  // the value there
};

// One row of the table. The first member is left empty in Cases() and filled in by add, so a group
// of names can share the rest of the row.
struct DispatchCase {
  std::string name;
  std::string params;
  std::string sql;  // "{args}" stands for the echo of every bound argument
  std::vector<std::string> args;
  std::vector<Shown> shown;              // "{args}" in an expected value stands for the arguments joined
  std::vector<std::string> last_args{};  // the previous-year run's arguments, "{last}" in expected values
};

// GoogleTest finds this by argument-dependent lookup and prints the report name for a failing
// parameter instead of the bytes of the struct.
void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

// Puts "|" between texts and none at the ends, which is what CONCAT_WS does in the database. Empty
// texts keep their place on both sides: {"", "", "2021"} gives "||2021", so a missing empty
// argument still shows.
std::string Joined(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? "|" : "") + texts[i];
  return out;
}

// Repeats the whole sequence, not each element: Times(3, {"2021", "2021-05-10"}) alternates year
// and day three times, six texts in all, in the order the placeholders are bound.
std::vector<std::string> Times(int n, std::vector<std::string> texts) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), texts.begin(), texts.end());
  return out;
}

// The first list is taken by value, so the caller's list stays as it was and the extended copy is
// returned.
std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The echo of n placeholders; a statement without any answers the text "none".
std::string Echo(std::size_t n) {
  // CONCAT_WS needs at least one value after its separator, so a statement without arguments
  // selects a literal instead. The test body expects the same word when args is empty.
  if (n == 0) return "'none'";
  std::string out = "CONCAT_WS('|'";
  // Two arguments give CONCAT_WS('|', ?, ?). The placeholder count comes from the expected
  // arguments, so a report binding more or fewer makes the statement fail.
  for (std::size_t i = 0; i < n; ++i) out += ", ?";
  return out + ")";
}

// Replaces each occurrence, resuming the search behind the inserted text so that a replacement is
// not itself searched again. The text looked for must not be empty, or the search would keep
// finding a match.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// Builds the table afresh on each call. Both the parameterised suite and the count test at the end
// call it, so a new report name belongs here and in the expected count there.
std::vector<DispatchCase> Cases() {
  std::vector<DispatchCase> cases;
  // The case comes by value and is copied into the list once per name, so names listed together
  // must have the same arguments and the same answer shape.
  auto add = [&](std::initializer_list<const char*> names, DispatchCase c) {
    for (const char* name : names) {
      c.name = name;
      cases.push_back(c);
    }
  };
  // The pasture is bound ten times, and each of the checked columns data2 and data6 shows the full
  // echo. The type goes into data1 without being bound, and data8 carries the cowS column.
  add({"homepageFeeWX", "homepageFeeElec", "homepageFeeWater", "homepageFeeDiesel"},
      {"",
       R"({"pastureName":"P1","type":"2"})",
       "SELECT {args} AS monthBudget, 'c' AS cowS",
       Times(10, {"P1"}),
       {{"/data1/0", "2"}, {"/data2/0", "{args}"}, {"/data6/0", "{args}"}, {"/data8/0", "c"}}});
  add({"homepageEqRunstatueListEqclass", "homepageEqRunstatueListPasture"},
      {"",
       R"({"pastureName":"P1","type":"t"})",
       "SELECT {args} AS name, 'r' AS rate",
       {"P1"},
       {{"/data1/0", "{args}"}, {"/data2/0", "r"}, {"/data3/0", "t"}}});
  add({"homepageEqstatus"}, {"",
                             R"({"pastureName":"P1"})",
                             "SELECT {args} AS status, 3 AS cou",
                             {"P1", "P1"},
                             {{"/data1/0", "{args}"}, {"/data2/0", "3"}}});
  // Nothing is bound, so the name column reads "none". That name then serves as a key under
  // /data1/0, whose element 1 is the latitude, 2.
  add({"homepagePastureInfor"}, {"",
                                 "{}",
                                 "SELECT {args} AS name, 1 AS longitude, 2 AS latitude",
                                 {},
                                 {{"/data2/0/value", "none"}, {"/data1/0/none/1", "2"}}});
  // The id is a JSON number here but is bound as the text 15, once for each of the three
  // placeholders.
  add({"getReportEqCostYear"},
      {"", R"({"eqId":15})", "SELECT {args} AS yearR", {"15", "15", "15"}, {{"/chart_data/year/0", "{args}"}}});
  add({"getEqRunSurveyListDay"}, {"",
                                  R"({"pastureName":"P1","praseTime":"2021-05-10"})",
                                  "SELECT {args} AS eqSum, 8 AS eqUse",
                                  {"P1", "2021-05-10"},
                                  {{"/total", "{args}"}, {"/psm/0/value", "8"}}});
  // Its one argument names the pasture A, which then shows 1 in 1.
  add({"getEqRunSurveyListPasture"}, {"",
                                      R"({"praseTime":"A"})",
                                      "SELECT {args} AS pastureName, 1 AS eqUse, 1 AS eqSum",
                                      {"A"},
                                      {{"/chart_data/pastureName/1", "A"}, {"/chart_data/eqUseRate/1", "100.00"}}});
  // The year arrives as a number and the month as text; both are bound as text. The class name
  // fills the last two placeholders.
  add({"geteqclassFeeSum", "geteqclassFeeSumPasture"}, {"",
                                                        R"({"year":2021,"month":"05","eqClassName":"C"})",
                                                        "SELECT {args} AS psum",
                                                        {"2021", "05", "C", "C"},
                                                        {{"/chart_data/data1/0", "{args}"}}});
  add({"geteqclassSumMonth", "geteqclassSumMonthElec", "geteqclassSumMonthWater", "geteqclassSumMonthDiesel"},
      {"",
       R"({"pastureName":"P","receiveTime":"2021-05","deptName":"D"})",
       "SELECT {args} AS psum",
       {"P", "2021-05", "D"},
       {{"/chart_data/eqCost/0", "{args}"}}});
  // The single row for 2021-01 fills slot 0 of the cost column, while the month axis still runs to
  // 2021-12 at index 11.
  add({"getReportEqCostMonth"}, {"",
                                 R"({"receiveTime":"2021","eqId":"7"})",
                                 "SELECT '2021-01' AS yearR, {args} AS Ucost",
                                 {"2021", "7", "2021", "2021", "7", "2021", "2021"},
                                 {{"/chart_data/upkeepCost/0", "{args}"}, {"/chart_data/months/11", "2021-12"}}});
  // These reports run their statement twice, for the requested year and for the one before. The
  // echo of the first run lands in nowYear and that of the second in lastYear, so swapped runs
  // would show.
  const std::vector<Shown> now_and_last = {{"/chart_data/nowYear/0", "{args}"}, {"/chart_data/lastYear/0", "{last}"}};
  // Seven arguments: the year six times, then the pasture. The second run differs in the year
  // alone.
  add({"geteCowAllMonthList"}, {"", R"({"year":"2021","pastureName":"P"})", "SELECT '2021-01' AS month, {args} AS psum",
                                Plus(Times(6, {"2021"}), {"P"}), now_and_last, Plus(Times(6, {"2020"}), {"P"})});
  add({"geteCowElecMonthList", "geteCowWaterMonthList", "geteCowDieselMonthList", "geteCowMaintainMonthList"},
      {"", R"({"year":"2021","pastureName":"P"})", "SELECT '2021-01' AS month, {args} AS psum",
       Plus(Times(3, {"2021"}), {"P"}), now_and_last, Plus(Times(3, {"2020"}), {"P"})});
  // Here the department is bound six times behind the pasture and the year, whereas the Elec,
  // Water and Diesel variants below bind no department at all.
  add({"getPastureSumMonth"}, {"", R"({"pastureName":"P","receiveTime":"2021","departmentName":"D"})",
                               "SELECT '2021-01' AS month, {args} AS psum", Plus({"P", "2021"}, Times(6, {"D"})),
                               now_and_last, Plus({"P", "2020"}, Times(6, {"D"}))});
  add({"getPastureSumMonthElec", "getPastureSumMonthWater", "getPastureSumMonthDiesel"},
      {"",
       R"({"pastureName":"P","receiveTime":"2021","departmentName":"D"})",
       "SELECT '2021-01' AS month, {args} AS psum",
       {"P", "2021"},
       now_and_last,
       {"P", "2020"}});
  // With a month instead of a year in receiveTime, the previous-year run keeps the month: 2021-05
  // becomes 2020-05.
  add({"getPastureSumDay"}, {"", R"({"pastureName":"P","receiveTime":"2021-05","departmentName":"D"})",
                             "SELECT '2021-01' AS month, {args} AS psum", Plus({"P", "2021-05"}, Times(6, {"D"})),
                             now_and_last, Plus({"P", "2020-05"}, Times(6, {"D"}))});
  add({"getPastureSumDayElec", "getPastureSumDayWater", "getPastureSumDayDiesel"},
      {"",
       R"({"pastureName":"P","receiveTime":"2021-05","departmentName":"D"})",
       "SELECT '2021-05-01' AS month, {args} AS psum",
       {"P", "2021-05"},
       now_and_last,
       {"P", "2020-05"}});
  // For charts by pasture instead of by month: the statement's row is named A, and its echoes must
  // stand in the same slot as that name.
  const std::vector<Shown> pasture_a = {
      {"/chart_data/pasture/0", "A"}, {"/chart_data/nowYear/0", "{args}"}, {"/chart_data/lastYear/0", "{last}"}};
  // The day is not in the request. It comes from the fixture's clock, which stands at 2021-05-10,
  // and the second run moves both year and day back to 2020 and 2020-05-10.
  add({"geteCowAllList"}, {"", R"({"year":"2021"})", "SELECT 'A' AS name, {args} AS psum",
                           Times(6, {"2021", "2021-05-10"}), pasture_a, Times(6, {"2020", "2020-05-10"})});
  add({"geteCowElecList", "geteCowWaterList", "geteCowDieselList", "geteCowMaintainList"},
      {"", R"({"year":"2021"})", "SELECT 'A' AS name, {args} AS psum", Times(3, {"2021", "2021-05-10"}), pasture_a,
       Times(3, {"2020", "2020-05-10"})});
  // The two runs differ in more than the year: the current one binds two empty texts first, the
  // previous-year one binds 2020-05-10 twice. The expected echo therefore starts with "||2021" in
  // one and with the two dates in the other.
  add({"getpSumNow"}, {"", R"({"receiveTime":"2021","departmentName":"D"})", "SELECT 'A' AS name, {args} AS psum",
                       Plus({"", "", "2021"}, Times(6, {"D"})), pasture_a,
                       Plus({"2020-05-10", "2020-05-10", "2020"}, Times(6, {"D"}))});
  add({"getpSumNowElec", "getpSumNowWater", "getpSumNowDiesel"}, {"",
                                                                  R"({"receiveTime":"2021","departmentName":"D"})",
                                                                  "SELECT 'A' AS name, {args} AS psum",
                                                                  {"", "", "2021"},
                                                                  pasture_a,
                                                                  {"2020-05-10", "2020-05-10", "2020"}});
  return cases;
}

class DispatchTest : public ReportTest, public ::testing::WithParamInterface<DispatchCase> {};

// Short test names: each one names its schema.
TEST_P(DispatchTest, Args) {
  const auto& c = GetParam();
  // Both runs of a two-run report bind the same number of arguments.
  ASSERT_TRUE(c.last_args.empty() || c.last_args.size() == c.args.size());
  // The statement is stored under the report's own name before the report runs, since that is
  // where the report looks it up.
  Statement(c.name, Replace(c.sql, "{args}", Echo(c.args.size())));

  const auto report = Report(c.name, c.params);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ((*report)["code"], 0);
  EXPECT_EQ((*report)["message"], "ok");
  for (const auto& shown : c.shown) {
    // An empty argument list is expected as "none", matching Echo. Cases with a single run leave
    // last_args empty and have no {last} in their expected values.
    const auto expected = Replace(Replace(shown.expected, "{args}", c.args.empty() ? "none" : Joined(c.args)), "{last}",
                                  Joined(c.last_args));
    const nlohmann::json::json_pointer at(shown.pointer);
    // Tested first so that a missing place ends the test with the whole report printed, instead of
    // the next line reading an element that is not there.
    ASSERT_TRUE(report->contains(at)) << shown.pointer << " in " << report->dump();
    // The comparison is with a string, so numeric columns must arrive as text: the 3 selected as
    // cou is expected as "3".
    EXPECT_EQ((*report)[at], expected) << shown.pointer << " in " << report->dump();
  }
}

// The report name becomes the test name, which GoogleTest requires to be unique and free of blanks
// and punctuation.
INSTANTIATE_TEST_SUITE_P(AllReportNames, DispatchTest, ::testing::ValuesIn(Cases()),
                         [](const auto& test) { return test.param.name; });

// The set drops repeated names and the list keeps them, so both being 40 shows that no name was
// entered twice.
TEST(ReportNames, FortyNamesAreCovered) {
  std::set<std::string> names;
  for (const auto& c : Cases()) names.insert(c.name);
  EXPECT_EQ(names.size(), 40u);
  EXPECT_EQ(Cases().size(), 40u);
}

}  // namespace
