// UploadFiles over a socket: the client's file names as the multipart header carries them.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "data_api/data_api_fixture.hpp"
#include "http/server_support.hpp"
#include "support/services.hpp"

namespace {

namespace fs = std::filesystem;
using data_api_test::DataApiTest;

class UploadFilesWire : public DataApiTest {
 protected:
  void SetUp() override {
    DataApiTest::SetUp();
    cwd_ = fs::current_path();
    work_ = fs::path(settings().current_path) / "work";
    fs::create_directories(work_);
    fs::current_path(work_);
    router_.emplace(routers::InitRouter(Services()).value());
    server_.emplace(*router_);
  }
  void TearDown() override {
    server_.reset();
    router_.reset();
    fs::current_path(cwd_);
    DataApiTest::TearDown();
  }

  // One file part under "upload" whose Content-Disposition carries `filename` as sent.
  testhttp::Reply Upload(const std::string& filename, const std::string& content) {
    std::string body = "--b\r\nContent-Disposition: form-data; name=\"upload\"; filename=" + filename + "\r\n\r\n" +
                       content + "\r\n--b--\r\n";
    testhttp::Client client(server_->port());
    return client.Exchange(
        testhttp::RequestText("POST", "/authdata/uploads",
                              "token: " + Token() + "\r\nContent-Type: multipart/form-data; boundary=b\r\n", body));
  }

  fs::path cwd_, work_;
  std::optional<http::Router> router_;
  std::optional<testhttp::RunningServer> server_;
};

const std::string kSaved = R"({"code":200,"data":"upload successful \n","msg":"ok"})";

TEST_F(UploadFilesWire, AWindowsPathIsSavedUnderItsLastSegment) {
  auto reply = Upload(R"("C:\dir\win4.txt")", "four");
  ASSERT_FALSE(reply.ec) << reply.ec.message();
  EXPECT_EQ(reply.message.body(), kSaved);
  EXPECT_EQ(logtest::ReadFile(work_ / "win4.txt"), "four");
  EXPECT_FALSE(fs::exists(work_ / "C:dirwin4.txt"));
}

TEST_F(UploadFilesWire, EscapedQuoteAndBackslashAreRead) {
  auto quoted = Upload(R"("say \"hi\".txt")", "hi");
  ASSERT_FALSE(quoted.ec) << quoted.ec.message();
  EXPECT_EQ(quoted.message.body(), kSaved);
  EXPECT_EQ(logtest::ReadFile(work_ / R"(say "hi".txt)"), "hi");
  // An escaped backslash is one backslash, and so a separator.
  auto escaped = Upload(R"("up\\b.txt")", "b");
  ASSERT_FALSE(escaped.ec) << escaped.ec.message();
  EXPECT_EQ(escaped.message.body(), kSaved);
  EXPECT_EQ(logtest::ReadFile(work_ / "b.txt"), "b");
}

// A quoted file name cut by a line break makes the form malformed: it reaches the handler
// without files, and nothing is saved.
TEST_F(UploadFilesWire, AnUnclosedQuotedNameSavesNothing) {
  auto reply = Upload("\"x\r\nInjected: 1\"", "injected");
  ASSERT_FALSE(reply.ec) << reply.ec.message();
  EXPECT_EQ(reply.status(), 200u);
  EXPECT_EQ(reply.message.body(), "");
  EXPECT_TRUE(fs::is_empty(work_));
}

}  // namespace
