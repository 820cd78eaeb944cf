// POST /authdata/GetReportform through the service's router.
#include <gtest/gtest.h>

#include "reports/reportform/report_fixture.hpp"

namespace {

using report_test::ReportTest;

const std::string kPath = "/authdata/GetReportform";
// An unknown report is no error to the caller: the outer code stays 200 and just the data is null.
const std::string kNull = R"({"code":200,"data":null,"msg":"ok"})";

// Wraps the echo of the two bound arguments in the full answer. The fixed "2" is the cou column of
// the statement stored in SetUp, and the inner code and message belong to the report object, not
// to the request.
std::string StatusOf(const std::string& args) {
  return R"({"code":200,"data":{"code":0,"data1":[")" + args + R"("],"data2":["2"],"message":"ok"},"msg":"ok"})";
}

class GetReportformTest : public ReportTest {
 protected:
  // The base set-up must run first, as it creates the schema that Statement writes to. homepageFee
  // and geteCowMonth are stored so that a null answer for them comes from the name being refused
  // and not from an absent statement.
  void SetUp() override {
    ReportTest::SetUp();
    Statement("homepageEqstatus", "SELECT CONCAT(?, '|', ?) AS status, 2 AS cou");
    Statement("homepageFee", "SELECT 'x' AS monthBudget");
    Statement("geteCowMonth", "SELECT 'x' AS month");
  }
};

TEST_F(GetReportformTest, AnswersTheReportObject) {
  EXPECT_EQ(Answer(kPath, R"({"name":"homepageEqstatus","parammaps":{"pastureName":"A"}})"), StatusOf("A|A"));
  // A text holding an object counts as that object; other values read as their JSON text.
  EXPECT_EQ(Answer(kPath, R"({"name":"homepageEqstatus","parammaps":"{\"pastureName\":\"A\"}"})"), StatusOf("A|A"));
  EXPECT_EQ(Answer(kPath, R"({"name":"homepageEqstatus","parammaps":{"pastureName":5}})"), StatusOf("5|5"));
  // The member must be called parammaps. Under another key nothing is found, both arguments are
  // bound as empty texts and the echo is a lone "|"; a text that holds no object ends the same
  // way.
  EXPECT_EQ(Answer(kPath, R"({"name":"homepageEqstatus","params":["A"]})"), StatusOf("|"));
  EXPECT_EQ(Answer(kPath, R"({"name":"homepageEqstatus","parammaps":"not an object"})"), StatusOf("|"));
}

// Names must match exactly, in case and blanks. A missing name, a name that is not a text and a
// body that is not a JSON object all give the same null answer.
TEST_F(GetReportformTest, UnknownNamesAnswerNull) {
  for (const std::string body : {
           R"({"name":"homepageFee"})",        // builder names are no report names
           R"({"name":"geteCowMonth"})",       //
           R"({"name":"homepageeqstatus"})",   // case differs
           R"({"name":"HomepageEqstatus"})",   //
           R"({"name":"homepageEqstatus "})",  // trailing blank
           R"({"name":" homepageEqstatus"})",  //
           R"({"name":"getItems"})",           // another statement of apisql
           R"({"parammaps":{"pastureName":"A"}})",
           R"({"name":["homepageEqstatus"]})",
           "abc",
           R"(["homepageEqstatus"])",
           "",
       })
    EXPECT_EQ(Answer(kPath, body), kNull) << body;
}

TEST_F(GetReportformTest, NeedsAToken) {
  // The last argument, false, sends the request without a log-in.
  EXPECT_EQ(Answer(kPath, R"({"name":"homepageEqstatus"})", false), R"({"code":400,"data":null,"msg":"登录超时"})");
}

TEST_F(GetReportformTest, LogsTheRequestAndAFailingStatement) {
  // Three placeholders match the three arguments the report binds, so the unknown column is what
  // makes the statement fail. The caller still gets code 0 with empty columns; the failure shows
  // in the log alone.
  Statement("getReportEqCostYear", "SELECT nosuch FROM item WHERE id = ? OR id = ? OR id = ?");
  EXPECT_EQ(Answer(kPath, R"({"name":"getReportEqCostYear","parammaps":{"eqId":"7","password":"p"}})"),
            R"({"code":200,"data":{"chart_data":{"repireCost":[],"upkeepCost":[],"year":[]},"code":0,)"
            R"("message":"ok"},"msg":"ok"})");
  const std::string log = Log();
  // The request line keeps the parameters but masks the password, so "p" must come out as "***".
  EXPECT_NE(log.find(R"(GetReportform  map[jwt_username:alice] getReportEqCostYear {"eqId":"7","password":"***"}])"),
            std::string::npos)
      << log;
  // The searches below start at the error entry. Without that offset the report name would already
  // be found in the request line and the check would prove nothing.
  const auto error = log.find("[ERROR]");
  ASSERT_NE(error, std::string::npos) << log;
  EXPECT_NE(log.find("GetReportform getReportEqCostYear", error), std::string::npos) << log;
  EXPECT_NE(log.find("nosuch", error), std::string::npos) << log;
}

TEST_F(GetReportformTest, AClassFeeFailureGoesToTheConsoleToo) {
  Statement("geteqclassFeeSum", "SELECT nosuch FROM item");
  EXPECT_EQ(Answer(kPath, R"({"name":"geteqclassFeeSum"})"),
            R"({"code":200,"data":{"chart_data":{"data1":[],"data2":[]},"code":0,"message":"ok"},"msg":"ok"})");
  EXPECT_NE(console_.find("wwwwwwwwwwwwww "), std::string::npos) << console_;
}

}  // namespace
