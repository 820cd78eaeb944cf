/*
 * Runs the report mail job against a real database table and a fake SMTP server, then checks what
 * the server received or what the job wrote to standard error. The fixture fills the table before
 * each test, and a test adds or drops data before it calls SendMail. SendMail hands no result back
 * to these tests, so success and failure are read from the server's dialogue and the console
 * lines. Where a server is used, Finish comes after SendMail and yields the dialogue to check.
 */
#include "indicator/mail/send_mail.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "db/test_schema.hpp"
#include "indicator/mail/base64_decode.hpp"
#include "setting/tempdir.hpp"
#include "support/fake_smtp.hpp"
#include "support/testdb.hpp"

namespace {

// Two sender rows (the later stands), a disabled row and two recipients, one the sender itself.
// Each test has a schema and a folder of its own: CTest runs them side by side.
class SendMailTest : public ::testing::Test {
 protected:
  // Also called by hand from the console test, once per case, so it has to rebuild the table and
  // replace the engine whatever the previous case left behind.
  void SetUp() override {
    schema_ = restful_test::TestSchema("t_send_mail");
    // Type '1' marks a sender. The expected recipients below include the address of the '0' row as
    // well as that of the enabled '2' row, so both types count as recipients. The ids follow the
    // insert order, which makes the third row the later sender.
    testdb::FreshSchema(
        schema_,
        {"CREATE TABLE mailreport (id INT AUTO_INCREMENT PRIMARY KEY, type VARCHAR(4), addr VARCHAR(100), "
         "pas VARCHAR(100), title VARCHAR(100), note TEXT, enable INT)",
         "INSERT INTO mailreport (type, addr, pas, title, note, enable) VALUES "
         "('1','old@example.test','oldpw','旧标题','旧正文',1),('2','a@example.test',NULL,NULL,NULL,1),"
         "('1','me@example.test','pw','设备指标日报','今日指标见附件。',1),('2','off@example.test',NULL,NULL,NULL,0),"
         "('0','me@example.test',NULL,NULL,NULL,1)"});
    auto engine = db_driver::Engine::Create(testdb::Options(schema_));
    ASSERT_TRUE(engine.ok()) << engine.error().message;
    engine_ = *engine;
    dir_ = temp_.path();
  }

  testing_support::TempDir temp_;  // the run's own, removed with the test
  std::string schema_;
  std::shared_ptr<db_driver::Engine> engine_;
  std::filesystem::path dir_;
  // Starts at the real time; only the console test, which compares the printed stamp, sets it to a
  // fixed one.
  clocks::FakeClock clock_{std::chrono::system_clock::now()};
};

TEST_F(SendMailTest, MailsTheLatestSenderRowToEveryRecipientWithTheDaysFile) {
  const auto file = dir_ / "2021-03-04集团设备指标.xlsx";
  const std::string bytes(5000, '\x7f');
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before SendMail reads it.
  std::ofstream(file, std::ios::binary) << bytes;
  fakesmtp::Server server(fakesmtp::Mode::kAccept);
  indicator::mail::SendMail(*engine_, indicator::mail::SmtpClient("127.0.0.1", server.port()), clock_, file);
  const auto& d = server.Finish();
  // The PLAIN log-in is NUL, user, NUL, password: 1 + 15 + 1 + 2 = 19 bytes. The length must be
  // given, because a string built from the bare literal would end at its first NUL and be empty.
  EXPECT_EQ(mail_test::DecodeBase64Lines(d.auth), std::string("\0me@example.test\0pw", 19));
  EXPECT_EQ(d.mail_from, "<me@example.test>");
  EXPECT_EQ(d.rcpt_to, (std::vector<std::string>{"<a@example.test>", "<me@example.test>"}));
  ASSERT_TRUE(d.data_done);
  EXPECT_NE(d.data.find("filename*=UTF-8''2021-03-04%E9%9B%86"), std::string::npos);
  EXPECT_EQ(mail_test::DecodeBase64Lines(mail_test::PartBody(d.data, "Content-Disposition: attachment")), bytes);
  EXPECT_EQ(mail_test::DecodeBase64Lines(mail_test::PartBody(d.data, "text/plain")), "今日指标见附件。");
}

TEST_F(SendMailTest, MailsWithoutAttachmentWhenTheDaysFileIsMissing) {
  fakesmtp::Server server(fakesmtp::Mode::kAccept);
  // The file none.xlsx is never created. A missing report costs the attachment but not the mail.
  indicator::mail::SendMail(*engine_, indicator::mail::SmtpClient("127.0.0.1", server.port()), clock_,
                            dir_ / "none.xlsx");
  const auto& d = server.Finish();
  ASSERT_TRUE(d.data_done);
  EXPECT_EQ(d.data.find("Content-Disposition"), std::string::npos);
}

// A file over the bound is left out as one that cannot be attached; the console says why.
TEST_F(SendMailTest, MailsWithoutAttachmentWhenTheDaysFileIsTooLarge) {
  // The inner braces close the stream before the file is resized; otherwise the two bytes could
  // still be waiting in its buffer.
  const auto file = dir_ / "2021-03-04集团设备指标.xlsx";
  { std::ofstream(file, std::ios::binary) << "PK"; }
  // Growing the file by its size alone avoids building 20 MB in memory. One byte over the bound is
  // the smallest size that must be refused: 20971520 + 1 = 20971521, the number the console line
  // names.
  std::filesystem::resize_file(file, indicator::mail::kMaxAttachmentBytes + 1);
  fakesmtp::Server server(fakesmtp::Mode::kAccept);
  ::testing::internal::CaptureStderr();
  indicator::mail::SendMail(*engine_, indicator::mail::SmtpClient("127.0.0.1", server.port()), clock_, file);
  const std::string console = ::testing::internal::GetCapturedStderr();
  const auto& d = server.Finish();
  ASSERT_TRUE(d.data_done);
  EXPECT_EQ(d.rcpt_to, (std::vector<std::string>{"<a@example.test>", "<me@example.test>"}));
  EXPECT_EQ(d.data.find("Content-Disposition"), std::string::npos);
  EXPECT_EQ(mail_test::DecodeBase64Lines(mail_test::PartBody(d.data, "text/plain")), "今日指标见附件。");
  EXPECT_NE(console.find("not attached: 2021-03-04集团设备指标.xlsx is too large to attach (20971521 bytes, at most "
                         "20971520)\n"),
            std::string::npos)
      << console;
  // Leaving out the attachment does not turn the run into a failure: the success line still comes
  // last.
  EXPECT_TRUE(console.ends_with("发送成功\n")) << console;
}

TEST_F(SendMailTest, ANullInAnEnabledRowSendsNothing) {
  // The table still holds a complete sender and two usable recipients, so this one NULL must stop
  // the whole mail and not merely skip its row.
  testdb::Run(schema_, {"INSERT INTO mailreport (type, addr, enable) VALUES ('2', NULL, 1)"});
  fakesmtp::Server server(fakesmtp::Mode::kAccept);
  indicator::mail::SendMail(*engine_, indicator::mail::SmtpClient("127.0.0.1", server.port()), clock_,
                            dir_ / "none.xlsx");
  EXPECT_TRUE(server.Finish().mail_from.empty());
}

// The job's console lines on standard error: the stamp with the clock's time, each row's address
// in the order read, then the outcome (the variable error texts cut after their fixed start).
TEST_F(SendMailTest, WritesItsConsoleLines) {
  // The four enabled rows by id. The last address appears twice, once as the sender's row and once
  // as a recipient's.
  const std::vector<std::string> addresses = {"old@example.test", "a@example.test", "me@example.test",
                                              "me@example.test"};
  // Puts a case's outcome lines after the four addresses, for the cases in which the table can be
  // read.
  auto with = [&](std::vector<std::string> tail) {
    std::vector<std::string> lines = addresses;
    lines.insert(lines.end(), tail.begin(), tail.end());
    return lines;
  };
  struct Case {
    const char* name;
    std::vector<std::string> statements;
    std::optional<fakesmtp::Mode> server;  // none: nothing may connect
    std::vector<std::string> lines;
  };
  // Without the table no sender is found, so the query error is followed by an error about an
  // empty sender address. With the NULL row the addresses already read are printed and no outcome
  // line follows.
  const std::vector<Case> cases = {
      {"sent", {}, fakesmtp::Mode::kAccept, with({"发送成功"})},
      {"login refused", {}, fakesmtp::Mode::kRefuseAuth, with({"sent err "})},
      {"no table", {"DROP TABLE mailreport"}, std::nullopt, {"err sql ", "sent err malformed sender address: "}},
      {"NULL address", {"INSERT INTO mailreport (type, addr, enable) VALUES ('2', NULL, 1)"}, std::nullopt, addresses},
  };
  clock_.Set(std::chrono::sys_days{std::chrono::year{2021} / 3 / 4} + std::chrono::hours(1));
  std::string stamp = console::StdLogPrefix(clock_.Now());
  // The prefix's last character is dropped because the job's first line must end with the stamp
  // without it.
  stamp.pop_back();
  for (const Case& c : cases) {
    SetUp();
    if (!c.statements.empty()) testdb::Run(schema_, c.statements);
    std::optional<fakesmtp::Server> server;
    if (c.server) server.emplace(*c.server);
    ::testing::internal::CaptureStderr();
    // With no server the job gets port 9. An attempt to connect there would add or change a "sent
    // err " line, and the comparison below would fail.
    indicator::mail::SendMail(*engine_, indicator::mail::SmtpClient("127.0.0.1", server ? server->port() : 9), clock_,
                              dir_ / "none.xlsx");
    const std::string console = ::testing::internal::GetCapturedStderr();
    if (server) server->Finish();
    std::vector<std::string> lines;
    std::istringstream in(console);
    for (std::string line; std::getline(in, line);) {
      for (const char* start : {"err sql ", "sent err "})
        if (line.starts_with(start) && line != "sent err malformed sender address: ") {
          EXPECT_GT(line.size(), std::string(start).size()) << c.name;
          line = start;
        }
      lines.push_back(line);
    }
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_TRUE(lines.front().ends_with("********  *******  ******* " + stamp)) << c.name << ": " << lines.front();
    // The first line opens with a time of its own that is checked only by its length; the sample
    // date merely supplies the width.
    EXPECT_EQ(lines.front().size(),
              std::string("2006/01/02 15:04:05 ********  *******  ******* ").size() + stamp.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), c.lines) << c.name << ":\n" << console;
    // Both stored passwords, oldpw and pw, contain these two letters, so one search covers them.
    EXPECT_EQ(console.find("pw"), std::string::npos) << c.name;
  }
}

}  // namespace
