/*
 * Drives the SMTP client directly against a fake server on the loopback, without a database or
 * composed mail. Each call to Send gets a log-in, an envelope and a finished message, and returns
 * either nothing for success or an error with a text. The tests compare that result with the
 * server's record of the dialogue, which shows how far the client went before it stopped.
 */
#include "indicator/mail/smtp_client.hpp"

#include <gtest/gtest.h>

#include <string>

#include "indicator/mail/base64_decode.hpp"
#include "support/fake_smtp.hpp"

namespace {

using fakesmtp::Mode;
using indicator::mail::SmtpClient;

// The line that starts with a dot needs SMTP's dot doubling on the way out. The server must end up
// with exactly this text, so a missing or extra dot shows.
const std::string kMessage = "Subject: x\r\n\r\n.leading dot\r\nbody\r\n";

TEST(MailSmtpClient, SubmitsToTheLocalServerWithPlainLogin) {
  fakesmtp::Server server(Mode::kAccept);
  const SmtpClient client("127.0.0.1", server.port());
  // An empty result means the mail was accepted, hence EXPECT_FALSE.
  EXPECT_FALSE(
      client.Send({"me@example.test", "s3cret"}, {"me@example.test", {"a@example.test", "b@example.test"}}, kMessage));
  const auto& d = server.Finish();
  EXPECT_EQ(d.greeting, "EHLO localhost");
  // 1 + 15 + 1 + 6 = 23 bytes, with the length given because of the leading NUL.
  EXPECT_EQ(mail_test::DecodeBase64Lines(d.auth), std::string("\0me@example.test\0s3cret", 23));
  EXPECT_EQ(d.mail_from, "<me@example.test>");
  EXPECT_EQ(d.rcpt_to, (std::vector<std::string>{"<a@example.test>", "<b@example.test>"}));
  EXPECT_TRUE(d.data_done);
  EXPECT_EQ(d.data, kMessage);
}

TEST(MailSmtpClient, RefusalsAndHangUpsAreErrorsWithoutThePassword) {
  // One failure comes at the log-in and the other after it, when the connection drops in
  // mid-dialogue; neither may reach the end of the message.
  for (Mode mode : {Mode::kRefuseAuth, Mode::kCloseAfterMailFrom}) {
    fakesmtp::Server server(mode);
    const SmtpClient client("127.0.0.1", server.port());
    const auto failed = client.Send({"me@example.test", "s3cret"}, {"me@example.test", {"a@example.test"}}, kMessage);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->message.find("s3cret"), std::string::npos);
    EXPECT_FALSE(server.Finish().data_done);
  }
}

// A greeting without AUTH, only the plain greeting, or STARTTLS offered and then refused: the
// client stops before naming the sender, and the mail never goes out unauthenticated.
TEST(MailSmtpClient, AServerThatOffersNoLoginIsNotUsed) {
  for (Mode mode : {Mode::kNoAuth, Mode::kHeloOnly, Mode::kRefuseStartTls}) {
    fakesmtp::Server server(mode);
    const SmtpClient client("127.0.0.1", server.port());
    const auto failed = client.Send({"me@example.test", "s3cret"}, {"me@example.test", {"a@example.test"}}, kMessage);
    ASSERT_TRUE(failed.has_value()) << static_cast<int>(mode);
    EXPECT_EQ(failed->message, "the mail server offers no authentication");
    const auto& d = server.Finish();
    // A recorded greeting proves the client did connect and speak, so the empty fields below mean
    // that it stopped, not that it never arrived.
    EXPECT_FALSE(d.greeting.empty()) << static_cast<int>(mode);
    EXPECT_TRUE(d.auth.empty());
    EXPECT_TRUE(d.mail_from.empty()) << static_cast<int>(mode);
    EXPECT_FALSE(d.data_done);
  }
}

// The cases are an empty host, an empty sender, no recipients, a recipient whose line break would
// start a second RCPT command, and an address with two @ signs.
TEST(MailSmtpClient, RefusesBeforeConnectingWhatCannotBeSent) {
  const indicator::mail::Envelope good{"me@example.test", {"a@example.test"}};
  struct Case {
    std::string host;
    indicator::mail::Envelope envelope;
  };
  for (const Case& c :
       {Case{"", good}, Case{"127.0.0.1", {"", {"a@example.test"}}}, Case{"127.0.0.1", {"me@example.test", {}}},
        Case{"127.0.0.1", {"me@example.test", {"a@example.test>\r\nRCPT TO:<b@x.test"}}},
        Case{"127.0.0.1", {"me@example.test", {"two@at@example.test"}}}}) {
    // Port 9 on the loopback: nothing listens, and nothing must be tried anyway.
    const auto failed = SmtpClient(c.host, 9).Send({"me@example.test", "pw"}, c.envelope, kMessage);
    ASSERT_TRUE(failed.has_value()) << c.host;
    // This text would show that a connection had been tried, so its absence tells a refusal up
    // front from a failed attempt.
    EXPECT_EQ(failed->message.find("Couldn't connect"), std::string::npos) << failed->message;
  }
}

TEST(MailSmtpClient, OnlyTheLocalHostMayStayUnencrypted) {
  for (const char* host : {"127.0.0.1", "localhost", "::1"}) EXPECT_TRUE(indicator::mail::IsLocalHost(host)) << host;
  for (const char* host : {"127.0.0.2", "localhost.example.test", "mail.example.test", ""})
    EXPECT_FALSE(indicator::mail::IsLocalHost(host)) << host;
}

}  // namespace
