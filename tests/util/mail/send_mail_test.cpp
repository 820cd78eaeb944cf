/*
 * Runs SendMail against a real table and a fake SMTP server, then inspects what that server
 * recorded. SetUp rebuilds the table and an empty directory before each test; the test starts its
 * server, sends, and takes the record from Finish. The cases are a mail with the day's file, one
 * without it, and a null address that holds back the whole mail.
 */
#include "util/mail/send_mail.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/fake_smtp.hpp"
#include "support/testdb.hpp"
#include "util/mail/base64_decode.hpp"

namespace {

// Two sender rows (the later stands), a disabled row and two recipients, one the sender itself.
class SendMailTest : public ::testing::Test {
 protected:
  // Schema and directory have fixed names and are wiped here, so the tests of this fixture must
  // run one after another.
  void SetUp() override {
    testdb::FreshSchema(
        "t_send_mail",
        {"CREATE TABLE mailreport (id INT AUTO_INCREMENT PRIMARY KEY, type VARCHAR(4), addr VARCHAR(100), "
         "pas VARCHAR(100), title VARCHAR(100), note TEXT, enable INT)",
         "INSERT INTO mailreport (type, addr, pas, title, note, enable) VALUES "
         "('1','old@example.test','oldpw','旧标题','旧正文',1),('2','a@example.test',NULL,NULL,NULL,1),"
         "('1','me@example.test','pw','设备指标日报','今日指标见附件。',1),('2','off@example.test',NULL,NULL,NULL,0),"
         "('0','me@example.test',NULL,NULL,NULL,1)"});
    auto engine = models::Engine::Create(testdb::Options("t_send_mail"));
    ASSERT_TRUE(engine.ok()) << engine.error().message;
    engine_ = *engine;
    dir_ = std::filesystem::temp_directory_path() / "send-mail-test";
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::shared_ptr<models::Engine> engine_;
  std::filesystem::path dir_;
  util::FakeClock clock_{std::chrono::system_clock::now()};
};

TEST_F(SendMailTest, MailsTheLatestSenderRowToEveryRecipientWithTheDaysFile) {
  const auto file = dir_ / "2021-03-04集团设备指标.xlsx";
  const std::string bytes(5000, '\x7f');
  // The temporary stream closes at the end of this statement, so the whole file is on disk before
  // SendMail looks for it.
  std::ofstream(file, std::ios::binary) << bytes;
  fakesmtp::Server server(fakesmtp::Mode::kAccept);
  util::mail::SendMail(*engine_, util::mail::SmtpClient("127.0.0.1", server.port()), clock_, file);
  const auto& d = server.Finish();
  // The PLAIN form of SMTP login: an empty identity, a NUL, the address, a NUL, the password. That
  // is 1 + 15 + 1 + 2 = 19 bytes, given outright because the literal would otherwise end at its
  // first NUL.
  EXPECT_EQ(mail_test::DecodeBase64Lines(d.auth), std::string("\0me@example.test\0pw", 19));
  EXPECT_EQ(d.mail_from, "<me@example.test>");
  // Neither the older sender row's address nor the disabled row's is among the recipients.
  EXPECT_EQ(d.rcpt_to, (std::vector<std::string>{"<a@example.test>", "<me@example.test>"}));
  ASSERT_TRUE(d.data_done);
  // A name outside ASCII travels as percent-encoded UTF-8; E9 9B 86 is the first character after
  // the date.
  EXPECT_NE(d.data.find("filename*=UTF-8''2021-03-04%E9%9B%86"), std::string::npos);
  EXPECT_EQ(mail_test::DecodeBase64Lines(mail_test::PartBody(d.data, "Content-Disposition: attachment")), bytes);
  EXPECT_EQ(mail_test::DecodeBase64Lines(mail_test::PartBody(d.data, "text/plain")), "今日指标见附件。");
}

TEST_F(SendMailTest, MailsWithoutAttachmentWhenTheDaysFileIsMissing) {
  fakesmtp::Server server(fakesmtp::Mode::kAccept);
  util::mail::SendMail(*engine_, util::mail::SmtpClient("127.0.0.1", server.port()), clock_, dir_ / "none.xlsx");
  const auto& d = server.Finish();
  ASSERT_TRUE(d.data_done);
  EXPECT_EQ(d.data.find("Content-Disposition"), std::string::npos);
}

TEST_F(SendMailTest, ANullInAnEnabledRowSendsNothing) {
  testdb::Run("t_send_mail", {"INSERT INTO mailreport (type, addr, enable) VALUES ('2', NULL, 1)"});
  fakesmtp::Server server(fakesmtp::Mode::kAccept);
  util::mail::SendMail(*engine_, util::mail::SmtpClient("127.0.0.1", server.port()), clock_, dir_ / "none.xlsx");
  EXPECT_TRUE(server.Finish().mail_from.empty());
}

}  // namespace
