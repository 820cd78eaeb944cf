/*
 * Carries out one run of the report mail. The enabled rows of mailreport become a sender login and
 * a message, the day's workbook is attached if it can be read, and the composed text goes to the
 * SMTP client. Bad column data and a lack of random bytes are thrown as exceptions, which SendMail
 * catches and logs; a failed query or submission is only written to the console.
 */
#include "indicator/mail/send_mail.hpp"

#include <openssl/rand.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "indicator/mail/mime.hpp"
#include "logging/log.hpp"

namespace indicator::mail {

namespace {

struct Mail {
  Credentials login;
  Message message;
};

// Finds the column by name, since "select *" leaves the order to the table. A missing column, a
// NULL or a value that is not text throws, which ends the whole run before anything is sent.
std::string TextColumn(const db_driver::ResultSet& set, const db_driver::Row& row, const char* name) {
  for (std::size_t i = 0; i < set.columns.size() && i < row.size(); ++i) {
    if (set.columns[i].name != name) continue;
    if (const auto* text = std::get_if<std::string>(&row[i])) return *text;
    if (db_driver::IsNull(row[i])) throw std::runtime_error(std::string("NULL in mailreport.") + name);
    throw std::runtime_error(std::string("mailreport.") + name + " is not text");
  }
  throw std::runtime_error(std::string("mailreport has no column ") + name);
}

// The sender row (the last one wins) and the recipients in the order returned.
Mail FromRows(const db_driver::ResultSet& set) {
  Mail mail;
  for (const auto& row : set.rows) {
    const std::string addr = TextColumn(set, row, "addr");
    // Type "1" marks the sender, any other text a recipient. The pas, title and note columns are
    // read for sender rows only, so they may be NULL in a recipient's row.
    if (TextColumn(set, row, "type") == "1") {
      mail.message.from = addr;
      mail.login = {addr, TextColumn(set, row, "pas")};
      mail.message.subject = TextColumn(set, row, "title");
      mail.message.body = TextColumn(set, row, "note");
    } else {
      mail.message.to.push_back(addr);
    }
    console::WriteStderr(addr);
  }
  return mail;
}

// The day's file, or nothing when it cannot be opened or is too big to attach (said on the
// console).
std::optional<Attachment> ReadAttachment(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  std::ifstream in(file, std::ios::binary);
  // The error code form of file_size does not throw, so a missing workbook means a mail without
  // attachment and not an ended run.
  if (ec || !in) return std::nullopt;
  if (size > kMaxAttachmentBytes) {
    console::WriteStderr("not attached: " + file.filename().string() + " is too large to attach (" +
                         std::to_string(size) + " bytes, at most " + std::to_string(kMaxAttachmentBytes) + ")");
    return std::nullopt;
  }
  Attachment attachment{file.filename().string(), std::string(size, '\0')};
  // A read that falls short of the size taken above fails, so a file that shrank in between is
  // left out, not sent with zero bytes at its end.
  if (!in.read(attachment.bytes.data(), static_cast<std::streamsize>(size))) return std::nullopt;
  return attachment;
}

std::string UniqueText() {
  unsigned char bytes[12];
  // The 12 random bytes become 24 hex digits, used for both the boundary and the Message-Id.
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 0xf];
  }
  return out;
}

e::Status Submit(const SmtpClient& client, const clocks::Clock& clock, Mail& mail, const std::filesystem::path& file) {
  // The attachment has to join the message before Compose, which builds the final text from it.
  if (auto attachment = ReadAttachment(file)) mail.message.attachments.push_back(std::move(*attachment));
  const std::string text = Compose(mail.message, clock.Now(), UniqueText());
  return client.Send(mail.login, {mail.message.from, mail.message.to}, text);
}

}  // namespace

void SendMail(db_driver::Engine& engine, const SmtpClient& client, const clocks::Clock& clock,
              const std::filesystem::path& todays_file) {
  // Catches the standard exceptions of the run here, so they do not reach the timer that called
  // the job.
  try {
    std::string now = console::StdLogPrefix(clock.Now());
    now.pop_back();  // the prefix's closing blank
    console::StdLog("********  *******  ******* " + now);
    auto rows = engine.Query("select * from mailreport where enable = 1");
    if (!rows.ok()) console::WriteStderr("err sql " + rows.error().message);
    // After a failed query the mail stays empty. Send then refuses it, as an empty sender is no
    // mail address, and a second console line reports that.
    Mail mail = rows.ok() ? FromRows(*rows) : Mail{};
    // A status holds a value only on failure, so the first branch is the error case.
    if (auto failed = Submit(client, clock, mail, todays_file))
      console::WriteStderr("sent err " + failed->message);
    else
      console::WriteStderr("发送成功");
  } catch (const std::exception& fault) {
    logging::Error(" SendMail pnic err", fault.what());
  }
}

}  // namespace indicator::mail
