// GetUpkeepPlan: equipment rows marked with the month's maintenance jobs, against the real database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>

#include "data_api/data_api.hpp"
#include "data_api/data_api_fixture.hpp"
#include "data_api/upkeep_calendar.hpp"
#include "support/local_noon.hpp"
#include "support/services.hpp"

namespace {

// Three pieces of equipment; plans 12 and 13 of pump 1 (13 of February, with jobs in March), plan
// 14 of mixer 2 whose only job lies in April.
const std::vector<std::string> kCalendarSchema = {
    "CREATE TABLE equipment (id INT PRIMARY KEY, name VARCHAR(50))",
    "CREATE TABLE seviceplan (id INT PRIMARY KEY, eqId INT, month VARCHAR(7), upkeepName VARCHAR(50))",
    "CREATE TABLE bigupkeep (id INT PRIMARY KEY, seviceplanId INT, plantime DATE, flowCompeleted INT,"
    " pushbackId VARCHAR(20))",
    "INSERT INTO equipment VALUES (1, 'pump'), (2, 'mixer'), (3, 'idle')",
    "INSERT INTO seviceplan VALUES (12, 1, '2021-03', 'Oil change'), (13, 1, '2021-02', 'Belt'),"
    " (14, 2, '2021-03', 'Filter')",
    "INSERT INTO bigupkeep VALUES (345, 12, '2021-03-05', 0, ''), (346, 12, '2021-03-15', 2, 'p9'),"
    " (347, 12, '2021-03-09', 0, NULL), (348, 12, '2021-03-08', 3, ''), (349, 13, '2021-03-10', 10, ''),"
    " (350, 13, '2021-02-20', 0, ''), (351, 14, '2021-04-02', 0, ''), (352, 13, '2021-03-05', 0, 'b')",
    "INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES"
    " ('getEquipment', 'SELECT id, name FROM equipment WHERE name LIKE ? ORDER BY id', 'pattern', 1),"
    " ('getEquipmentNames', 'SELECT name FROM equipment ORDER BY id', '', 1)",
};

using testsupport::LocalNoon;

// Plan calls the handler directly with a clock the test can move, since the state in each mark
// depends on the current date.
class UpkeepPlanTest : public data_api_test::DataApiTest {
 protected:
  void SetUp() override {
    DataApiTest::SetUp();
    testdb::Run(schema_, kCalendarSchema);
  }
  // The answer of GetUpkeepPlan on the fake clock, as JSON.
  nlohmann::json Plan(const std::string& body, http::Context* out = nullptr) {
    auto ctx = testreq::Request("POST", "/authdata/GetUpkeepPlan", {{"Content-Type", "application/json"}});
    ctx.body = body;
    ctx.login_name = "alice";
    data_api::GetUpkeepPlan(ctx, testsvc::Services(settings(), clock_));
    // The copy is taken after the handler has filled the response, so a caller can inspect the
    // headers and a body that is not JSON.
    if (out != nullptr) *out = ctx;
    // Parsing without exceptions yields a discarded value for a workbook body instead of ending
    // the test.
    return nlohmann::json::parse(testreq::Body(ctx), nullptr, false);
  }
  // On this date yesterday is 2021-03-09, the day the states are measured against.
  clocks::FakeClock clock_{LocalNoon(2021, 3, 10)};
};

TEST_F(UpkeepPlanTest, MarksEachRowWithTheJobsOfTheMonth) {
  // A mark reads name#plan#state#job#pushback under the key of its day. Job 347 of the 9th is open
  // and not before yesterday, hence 0; job 352 of the 5th is open and earlier, hence 2; flow 2 or
  // 3 gives 1. Jobs 345 and 352 share the 5th, and m5 holds 352. The job's date decides the month,
  // so plan 13 of February appears with its March jobs, while job 351 in April leaves mixer
  // unmarked.
  auto answer = Plan(R"({"name":"getEquipment","month":"2021-03","parammaps":{"pattern":"%"}})");
  ASSERT_EQ(answer["msg"], "ok") << answer;
  EXPECT_EQ(answer["data"]["list"], nlohmann::json::parse(R"([
    {"id":1,"name":"pump","m5":"Belt#13#2#352#b","m8":"Oil change#12#1#348#","m9":"Oil change#12#0#347#",
     "m10":"Belt#13#0#349#","m15":"Oil change#12#1#346#p9"},
    {"id":2,"name":"mixer"},
    {"id":3,"name":"idle"}])"));
}

TEST_F(UpkeepPlanTest, TheStateFollowsYesterdayOfTheClock) {
  clock_.Set(LocalNoon(2021, 3, 17));  // yesterday 2021-03-16: the open job of the 9th and 10th are late now
  auto list = Plan(
      R"({"name":"getEquipment","month":"2021-03","pagecount":1,"offset":1,"parammaps":{"pattern":"p%"}})")["data"]
                                                                                                           ["list"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["m9"], "Oil change#12#2#347#");
  EXPECT_EQ(list[0]["m10"], "Belt#13#2#349#");
  // Job 346 has flow 2, so it stays at 1 although its date has passed.
  EXPECT_EQ(list[0]["m15"], "Oil change#12#1#346#p9");
}

TEST_F(UpkeepPlanTest, AnswersWithoutCalendarKeys) {
  // Without a month there is nothing to look up, and without an id a row cannot be matched to a
  // plan; both leave the rows as read.
  struct Case {
    const char* what;
    const char* body;
    const char* data;
  };
  const Case cases[] = {
      {"no month", R"({"name":"getEquipment","parammaps":{"pattern":"pump"}})", R"([{"id":1,"name":"pump"}])"},
      {"rows without id", R"({"name":"getEquipmentNames","month":"2021-03","pagecount":1,"offset":1})",
       R"([{"name":"pump"}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto answer = Plan(c.body);
    EXPECT_EQ(answer["msg"], "ok") << answer;
    EXPECT_EQ(answer["data"]["list"], nlohmann::json::parse(c.data));
  }
  // The list shape has no row objects to mark: its page goes out as the paged read gives it.
  auto list = Plan(R"({"name":"getEquipment","month":"2021-03","returntype":"list","parammaps":{"pattern":"pump"}})");
  EXPECT_EQ(list["msg"], "ok") << list;
  // A mark contains # separators, so text without # has no marks.
  EXPECT_EQ(list["data"].dump().find('#'), std::string::npos) << list;
  EXPECT_NE(list["data"].dump().find("pump"), std::string::npos) << list;
}

TEST_F(UpkeepPlanTest, UnknownStatementsFailuresAndWorkbooks) {
  // A statement name that is not found is answered with null data and ok, unlike the SQL failure
  // below, which gives fail and the server's text.
  EXPECT_EQ(Answer("/authdata/GetUpkeepPlan", R"({"name":"noSuchStatement","month":"2021-03"})"),
            R"({"code":200,"data":null,"msg":"ok"})");
  testdb::Run(schema_,
              {"INSERT INTO apisql (sqlname, sqlstr, params) VALUES ('broken', 'SELECT nosuch FROM equipment', '')"});
  auto failed = Plan(R"({"name":"broken","month":"2021-03"})");
  EXPECT_EQ(failed["msg"], "fail");
  EXPECT_THAT(failed["data"].get<std::string>(), ::testing::HasSubstr("Unknown column 'nosuch'"));

  http::Context ctx;
  Plan(R"({"name":"getEquipment","month":"2021-03","returntype":"xlsx","parammaps":{"pattern":"%"}})", &ctx);
  EXPECT_EQ(testreq::Header(ctx, "Content-Disposition"), "attachment; filename=Workbook.xlsx");
  EXPECT_TRUE(std::holds_alternative<http::FileSpan>(ctx.response.body));
}

TEST(UpkeepCalendar, KeysAndStates) {
  // The key is m plus the day without its leading zero; a time after the day is ignored, and an
  // empty day gives no key.
  EXPECT_EQ(data_api::CalendarKey("2021-03-05").value_or("none"), "m5");
  EXPECT_EQ(data_api::CalendarKey("2021-03-15").value_or("none"), "m15");
  EXPECT_EQ(data_api::CalendarKey("2021-03-10 00:00:00").value_or("none"), "m10");
  EXPECT_EQ(data_api::CalendarKey("2021-03-1").value_or("none"), "m1");
  EXPECT_FALSE(data_api::CalendarKey("2021-03-"));
  struct Case {
    const char* flow;
    const char* plantime;
    char digit;
  };
  // With yesterday at 2021-03-08, flow 2 or 3 gives 1 whatever the date. The other flows here, the
  // empty one included, give 2 for an earlier date and 0 from 2021-03-08 on, with or without a
  // time part.
  for (const Case& c :
       {Case{"0", "2021-03-07", '2'}, Case{"", "2021-03-07 00:00:00", '2'}, Case{"10", "2021-03-07", '2'},
        Case{"0", "2021-03-08", '0'}, Case{"0", "2021-03-08 00:00:00", '0'}, Case{"1", "2021-03-20", '0'},
        Case{"2", "2021-01-01", '1'}, Case{"3", "2021-03-20", '1'}})
    EXPECT_EQ(data_api::StateDigit(c.flow, c.plantime, "2021-03-08"), c.digit) << c.flow << " " << c.plantime;
  // The step back crosses a month boundary: 1 March 2021 gives 28 February.
  clocks::FakeClock clock(LocalNoon(2021, 3, 1));
  EXPECT_EQ(data_api::YesterdayText(clock), "2021-02-28");
}

}  // namespace
