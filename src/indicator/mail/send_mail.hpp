#pragma once
// The report mail job: the sender and recipients of table mailreport, the day's workbook
// attached when it is there, submitted through the SMTP client.
#include <filesystem>

#include "clocks/clock.hpp"
#include "db_driver/engine.hpp"
#include "indicator/mail/smtp_client.hpp"

namespace indicator::mail {

// Largest workbook attached; a bigger file is left out of the mail, as one that cannot be opened.
constexpr std::uintmax_t kMaxAttachmentBytes = 20u << 20;

// One run: reads the enabled rows of mailreport, attaches `todays_file` when it can be opened
// and is not too big, and submits the mail, writing its console lines; a fault ends the run without sending.
void SendMail(db_driver::Engine& engine, const SmtpClient& client, const clocks::Clock& clock,
              const std::filesystem::path& todays_file);

}  // namespace indicator::mail
