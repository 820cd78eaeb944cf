/*
 * Composes mail texts in memory and checks the exact header lines, boundaries and encodings a
 * receiver would see; nothing is sent. Most tests start from one sample message and pass their own
 * id to Compose, so the generated parts can be predicted. Encoded content is read back through the
 * Base64 helpers and compared with the input, so a wrong encoding fails even when the text looks
 * well formed.
 */
#include "indicator/mail/mime.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "indicator/mail/base64_decode.hpp"

namespace {

using indicator::mail::Compose;
using indicator::mail::Message;

Message Sample() {
  Message m;
  m.from = "sender@example.test";
  m.to = {"a@example.test", "b@example.test"};
  m.subject = "设备指标日报";
  m.body = "各位好，\n附件为今日指标。";
  std::string bytes;
  // Since 7 and 256 share no factor, 1000 steps of 7 pass through all 256 byte values, NUL, CR and
  // LF among them. An attachment handled as text or as a C string would come back changed.
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7);
  m.attachments.push_back({"2021-03-04集团设备指标.xlsx", bytes});
  return m;
}

// The 2 keeps the CRLF that ends the last header, so a search for a whole line with its line end
// can match that header too.
std::string Headers(const std::string& message) { return message.substr(0, message.find("\r\n\r\n") + 2); }

TEST(MailMime, HeadersNameSenderRecipientsAndEncodedSubject) {
  const std::string text = Compose(Sample(), std::chrono::system_clock::from_time_t(1614816000), "u1");
  const std::string head = Headers(text);
  EXPECT_NE(head.find("From: sender@example.test\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("To: a@example.test,\r\n b@example.test\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("Subject: =?UTF-8?B?" + std::string("6K6+5aSH5oyH5qCH5pel5oql") + "?=\r\n"), std::string::npos)
      << head;
  EXPECT_NE(head.find("\r\nDate: "), std::string::npos);
  // The id passed to Compose appears both here, before the sender's domain, and in the boundary
  // below.
  EXPECT_NE(head.find("Message-Id: <u1@example.test>\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("MIME-Version: 1.0\r\n"), std::string::npos);
  EXPECT_NE(head.find("Content-Type: multipart/mixed; boundary=\"=_part_u1\""), std::string::npos) << head;
  EXPECT_TRUE(text.ends_with("\r\n--=_part_u1--\r\n"));
}

// The subjects are a line break followed by a header name, a two-byte character after 60 ASCII
// bytes, and bytes that are not UTF-8. Each must come back byte for byte.
TEST(MailMime, HeaderTextWithLineBreaksOrUtf8IsEncodedNeverRaw) {
  for (const std::string& subject :
       {std::string("a\r\nBcc: x@example.test"), std::string(60, 'x') + "é" + std::string(60, 'y'),
        std::string(40, '\xe4') /* not UTF-8 at all */}) {
    const std::string encoded = indicator::mail::EncodeHeaderText(subject);
    EXPECT_EQ(encoded.find("\r\nBcc"), std::string::npos) << encoded;
    std::string decoded;
    std::istringstream words(encoded);
    // Reading by whitespace undoes the folding between encoded words. Each word is decoded alone,
    // so it must hold complete Base64 groups.
    for (std::string word; words >> word;) {
      ASSERT_TRUE(word.starts_with("=?UTF-8?B?") && word.ends_with("?=")) << word;
      // The 75 characters include 12 of framing, 10 before the Base64 and 2 after it, which is why
      // the next line cuts 10 and 12.
      EXPECT_LE(word.size(), 75u);
      decoded += mail_test::DecodeBase64Lines(word.substr(10, word.size() - 12));
    }
    EXPECT_EQ(decoded, subject);
  }
  EXPECT_EQ(indicator::mail::EncodeHeaderText("Daily report"), "Daily report");
}

TEST(MailMime, AttachmentCarriesItsUtf8NameAndBase64InShortLines) {
  const Message m = Sample();
  const std::string text = Compose(m, std::chrono::system_clock::now(), "u2");
  EXPECT_NE(text.find("Content-Type: application/vnd.openxmlformats-officedocument.spreadsheetml.sheet; "
                      "name=\"=?UTF-8?B?"),
            std::string::npos);
  EXPECT_NE(text.find("Content-Disposition: attachment; filename*=UTF-8''2021-03-04%E9%9B%86%E5%9B%A2%E8%AE%BE%E5%A4%87"
                      "%E6%8C%87%E6%A0%87.xlsx\r\n"),
            std::string::npos)
      << text.substr(0, 2000);
  const std::string body = mail_test::PartBody(text, "Content-Disposition: attachment");
  std::istringstream lines(body);
  for (std::string line; std::getline(lines, line);) {
    // getline removes only the LF, so the CR must still be there.
    ASSERT_TRUE(line.ends_with("\r"));
    EXPECT_LE(line.size(), 77u);  // 76 and the CR
  }
  EXPECT_EQ(mail_test::DecodeBase64Lines(body), m.attachments[0].bytes);
  EXPECT_EQ(mail_test::DecodeBase64Lines(mail_test::PartBody(text, "text/plain")), m.body);
}

TEST(MailMime, PlainNamesAndUnknownExtensions) {
  Message m = Sample();
  m.attachments = {{"report.bin", "x"}};
  const std::string text = Compose(m, std::chrono::system_clock::now(), "u3");
  EXPECT_NE(text.find("Content-Type: application/octet-stream; name=\"report.bin\"\r\n"
                      "Content-Disposition: attachment; filename=\"report.bin\"\r\n"),
            std::string::npos);
  m.attachments.clear();
  // With no attachments the disposition header must be absent altogether, not present with an
  // empty name.
  EXPECT_EQ(Compose(m, std::chrono::system_clock::now(), "u4").find("Content-Disposition"), std::string::npos);
}

}  // namespace
