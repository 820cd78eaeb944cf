// The download dispatcher over the fixture: each kind, unknown kinds, bad days and names.
#include <gtest/gtest.h>

#include <optional>

#include "db/shared_engine.hpp"
#include "indicator/download_mail_report.hpp"
#include "indicator/indicator_fixture.hpp"
#include "indicator/xlsx_xml.hpp"
#include "routers/request.hpp"
#include "setting/setting.hpp"
#include "support/services.hpp"

namespace indicator_test {
namespace {

// Posts JSON bodies to the download handler, then checks the answer and the workbook file behind
// it. SetUp hands the fixture's engine and root to globals_, Download runs one request against
// those settings and returns the finished context, and Served takes the file path out of it for
// ReadBookXml. An answer whose body is not a file span gives an empty path.
class DownloadTest : public IndicatorTest {
 protected:
  void SetUp() override {
    IndicatorTest::SetUp();
    // engine_ and root_ belong to the base fixture, so its SetUp runs first; TearDown undoes the
    // two in the reverse order.
    globals_.emplace(engine_, root_);
  }
  void TearDown() override {
    globals_.reset();
    IndicatorTest::TearDown();
  }

  http::Context Download(const std::string& body) {
    auto ctx = testreq::Request("POST", "/authdata/downloadmailreport");
    ctx.body = body;
    testing::internal::CaptureStderr();
    indicator::DownloadMailReport(ctx, testsvc::Services(globals_->settings));
    testing::internal::GetCapturedStderr();
    return ctx;
  }

  static std::filesystem::path Served(const http::Context& ctx) {
    const auto* span = std::get_if<http::FileSpan>(&ctx.response.body);
    return span ? span->path : std::filesystem::path();
  }

  std::optional<UseEngineAndRoot> globals_;
};

TEST_F(DownloadTest, ServesTheBuiltWorkbookOfEachKind) {
  auto group = Download(R"({"name":"DownloadMailReportJY","date":"2021-06-30"})");
  EXPECT_EQ(group.response.status, 200);
  const auto group_file = Served(group);
  EXPECT_EQ(group_file, root_ / "uploads/Downloadmailreport/2021-06-30集团设备指标.xlsx");
  EXPECT_EQ(ReadBookXml(group_file).names, std::vector<std::string>{"集团设备指标"});

  // A pasture id sent as a number reaches the statements as its digits.
  auto pasture =
      Download(R"({"name":"DownloadMailReportMC","date":"2021-06-30","pastureName":"南山牧场","pastureId":1})");
  EXPECT_EQ(pasture.response.status, 200);
  const auto book = ReadBookXml(Served(pasture));
  EXPECT_EQ(book.names, std::vector<std::string>{"南山牧场"});
  EXPECT_EQ(book.sheets[0].cells.at("C22"), "4");
}

TEST_F(DownloadTest, AnswersNotFoundWithoutBuilding) {
  // A kind's name is matched with its case, a day needs two-digit months and days joined by
  // hyphens, and a pasture name may not hold a path separator. In the last body the raw string
  // keeps both backslashes, which JSON reads as the single one in a\b.
  for (const char* body : {
           "",
           "not json",
           R"({"date":"2021-06-30"})",
           R"({"name":"downloadmailreportjy","date":"2021-06-30"})",
           R"({"name":"sssss"})",
           R"({"name":"DownloadMailReportJY","date":"2021-6-1"})",
           R"({"name":"DownloadMailReportJY","date":"2021/06/30"})",
           R"({"name":"DownloadMailReportMC","date":"2021-06-30","pastureName":"../南山牧场","pastureId":"1"})",
           R"({"name":"DownloadMailReportMC","date":"2021-06-30","pastureName":"a\\b","pastureId":"1"})",
       }) {
    auto ctx = Download(body);
    EXPECT_EQ(ctx.response.status, 404) << body;
    EXPECT_EQ(testreq::Body(ctx), "404 page not found\n") << body;
  }
  // Checked once after the loop, this covers all the bodies: not even the folder was created.
  EXPECT_FALSE(std::filesystem::exists(root_ / "uploads/Downloadmailreport"));
}

}  // namespace
}  // namespace indicator_test
