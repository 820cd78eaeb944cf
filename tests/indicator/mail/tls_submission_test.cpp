// The report mail through a real SMTP server on the loopback (tests/support/smtp_tls_server.py):
// STARTTLS with a certificate made for the test, PLAIN login, one recipient that it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "db/test_schema.hpp"
#include "indicator/mail/base64_decode.hpp"
#include "indicator/mail/send_mail.hpp"
#include "service/child.hpp"
#include "setting/tempdir.hpp"
#include "support/testdb.hpp"

namespace {

using testing_support::Child;
using testing_support::ReadFile;
using testing_support::TempDir;

const char* const kPython = "/usr/bin/python3";
// The same value goes into the sender's row, to the server and into the searches of the console,
// so those searches look for the password really in use.
const std::string kPassword = "s3cret-pw";
const std::string kRefused = "gone@example.test";

class MailTlsSubmission : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kPython) ||
        std::system((std::string(kPython) + " -c 'import aiosmtpd' >/dev/null 2>&1").c_str()) != 0)
      GTEST_SKIP() << "python3 with aiosmtpd (Debian python3-aiosmtpd, installed by scripts/deps.sh) is missing";
    const std::string make_cert =
        "timeout 30 openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
        " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        Path("key.pem") + "' -out '" + Path("cert.pem") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(make_cert.c_str()), 0) << "openssl could not make the test certificate";

    schema_ = restful_test::TestSchema("t_mail_tls");
    // The type 1 row supplies the sender, login, title and text, the type 2 rows one recipient
    // each. The CR LF in the note is compared again in the received body.
    testdb::FreshSchema(
        schema_, {"CREATE TABLE mailreport (id INT AUTO_INCREMENT PRIMARY KEY, type VARCHAR(4), addr VARCHAR(100), "
                  "pas VARCHAR(100), title VARCHAR(100), note TEXT, enable INT)",
                  "INSERT INTO mailreport (type, addr, pas, title, note, enable) VALUES "
                  "('1','me@example.test','" +
                      kPassword +
                      "','设备指标日报','各位好：\r\n今日指标见附件。',1),"
                      "('2','a@example.test',NULL,NULL,NULL,1),('2','b@example.test',NULL,NULL,NULL,1)"});
    auto engine = db_driver::Engine::Create(testdb::Options(schema_));
    ASSERT_TRUE(engine.ok()) << engine.error().message;
    engine_ = *engine;

    std::filesystem::create_directories(dir_.path() / "server");
    server_ = std::make_unique<Child>(
        std::vector<std::string>{kPython, std::string(SOURCE_ROOT) + "tests/support/smtp_tls_server.py", Path("server"),
                                 Path("cert.pem"), Path("key.pem"), "me@example.test", kPassword, kRefused, "20"},
        std::vector<std::string>{}, dir_.path() / "server");
    // The port file is the sign that the server is up. Client() reads the port number from it, so
    // it can only be called once this wait has succeeded.
    ASSERT_TRUE(server_->wait_until([&] { return std::filesystem::exists(dir_.path() / "server/port"); },
                                    std::chrono::seconds(15)))
        << server_->err();
  }

  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

  indicator::mail::SmtpClient Client(bool trust_test_certificate = true) const {
    indicator::mail::SmtpClient client("127.0.0.1",
                                       static_cast<unsigned>(std::stoul(ReadFile(dir_.path() / "server/port"))),
                                       std::chrono::seconds(5), std::chrono::seconds(20));
    // A self-signed certificate is its own issuer, so the server's cert.pem serves as the
    // authority too. With false, the client is left without it and the handshake has to fail.
    if (trust_test_certificate) client.TrustAuthorities(dir_.path() / "cert.pem");
    return client;
  }

  // Runs the mail job, keeping its console lines, and then waits for the server to write down
  // what it received.
  nlohmann::json Mail(const indicator::mail::SmtpClient& client, const std::filesystem::path& todays_file) {
    ::testing::internal::CaptureStderr();
    // The capture ends before the first expectation, so console_ holds the lines of the job alone.
    indicator::mail::SendMail(*engine_, client, clock_, todays_file);
    console_ = ::testing::internal::GetCapturedStderr();
    // The server has to end by itself before received.json is read, or the file might be absent or
    // half written. A test can therefore call Mail() once; a second call would find no server.
    EXPECT_TRUE(server_->wait(std::chrono::seconds(30)).has_value()) << "the test server did not end";
    auto received = nlohmann::json::parse(ReadFile(dir_.path() / "server/received.json"), nullptr, false);
    EXPECT_FALSE(received.is_discarded()) << server_->err();
    return received;
  }

  // Members are destroyed in reverse order, so the child goes before the folder it was started
  // with.
  TempDir dir_;
  std::string schema_;
  std::shared_ptr<db_driver::Engine> engine_;
  clocks::FakeClock clock_{std::chrono::system_clock::now()};
  std::unique_ptr<Child> server_;
  std::string console_;
};

TEST_F(MailTlsSubmission, DeliversTheDaysWorkbookOverStartTlsWithPlainLogin) {
  std::string bytes;
  // The first byte is 0, i = 1 gives 131, and i = 128 gives 16768 ^ 1, cut to 129. The shifted
  // term changes every 128 bytes, so the run does not simply repeat after 256. Each byte value
  // occurs, NUL, CR and LF among them, and has to come through base64 unchanged.
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 131) ^ (i >> 7));
  const auto file = dir_.write("2021-03-04集团设备指标.xlsx", bytes);
  const auto received = Mail(Client(), file);
  ASSERT_EQ(received["messages"].size(), 1u) << console_ << server_->err();
  const auto& m = received["messages"][0];
  EXPECT_TRUE(m["tls"].get<bool>());
  EXPECT_EQ(m["login"], "me@example.test");
  EXPECT_EQ(m["mail_from"], "me@example.test");
  EXPECT_EQ(m["rcpt_tos"], nlohmann::json({"a@example.test", "b@example.test"}));
  EXPECT_EQ(m["from"], "me@example.test");
  EXPECT_EQ(m["to"], nlohmann::json({"a@example.test", "b@example.test"}));
  EXPECT_EQ(m["subject"], "设备指标日报");
  EXPECT_TRUE(m["has_date"].get<bool>() && m["has_message_id"].get<bool>());
  EXPECT_EQ(m["body"], "各位好：\r\n今日指标见附件。");
  ASSERT_EQ(m["attachments"].size(), 1u);
  const auto& a = m["attachments"][0];
  EXPECT_EQ(a["filename"], "2021-03-04集团设备指标.xlsx");
  EXPECT_EQ(a["content_type"], "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  // Compared inside EXPECT_TRUE so that a mismatch does not print 70000 binary bytes.
  EXPECT_TRUE(mail_test::DecodeBase64Lines(a["bytes"].get<std::string>()) == bytes);
  EXPECT_NE(console_.find("发送成功"), std::string::npos) << console_;
  EXPECT_EQ(console_.find(kPassword), std::string::npos);
}

TEST_F(MailTlsSubmission, ARefusedRecipientSendsNothingAndPrintsTheFailure) {
  testdb::Run(schema_, {"INSERT INTO mailreport (type, addr, enable) VALUES ('2','" + kRefused + "',1)"});
  // none.xlsx is not created, yet the refusal below is still the server's: the session gets as far
  // as naming its recipients without the workbook.
  const auto received = Mail(Client(), dir_.path() / "none.xlsx");
  EXPECT_EQ(received["refused"], nlohmann::json({kRefused}));
  // The two good recipients lose the mail as well: one refusal ends the whole sending.
  EXPECT_TRUE(received["messages"].empty());
  EXPECT_NE(console_.find("sent err "), std::string::npos) << console_;
  EXPECT_NE(console_.find("550"), std::string::npos) << console_;
  EXPECT_EQ(console_.find("发送成功"), std::string::npos);
  EXPECT_EQ(console_.find(kPassword), std::string::npos);
}

TEST_F(MailTlsSubmission, ACertificateNotTrustedIsRefused) {
  // Here the client gives up, not the server. Mail() still expects the server to end and leave a
  // readable received.json, with no message in it.
  const auto received = Mail(Client(false), dir_.path() / "none.xlsx");
  EXPECT_TRUE(received["messages"].empty());
  EXPECT_NE(console_.find("sent err "), std::string::npos) << console_;
  EXPECT_EQ(console_.find("发送成功"), std::string::npos);
}

}  // namespace
