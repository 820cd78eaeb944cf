#pragma once
// CronMail: the mail-report timer of its own, with the report mail at [server] CronFormula
// ("0 9 * * *" when the timer refuses it) and the day's workbook build at 01:00. Built in the
// service body when [server] MailStart is exactly "1"; runs for as long as it lives.
#include <filesystem>
#include <memory>

#include "clocks/clock.hpp"
#include "cron/cron.hpp"
#include "db_driver/engine.hpp"
#include "indicator/mail/smtp_client.hpp"
#include "indicator/mail_report_jobs.hpp"
#include "setting/setting.hpp"

namespace indicator::mail {

class CronMail {
 public:
  // Registers both jobs, writing the schedules taken or refused to the console, and starts the
  // timer. `root` is the program directory, `saves` the workbooks' name locks (they must
  // outlive this object); `client` submits to [server] MailHost.
  CronMail(const setting::Server& server, std::shared_ptr<db_driver::Engine> engine, const clocks::Clock& clock,
           std::filesystem::path root, file::NameLocks& saves, SmtpClient client,
           const date::time_zone* zone = cron::LocalZone());

  cron::Cron& timer() { return timer_; }

 private:
  void AddMail();
  void AddBuild();

  std::shared_ptr<db_driver::Engine> engine_;
  const clocks::Clock& clock_;
  indicator::MailReportJobs jobs_;
  SmtpClient client_;
  cron::Cron timer_;  // last: its runs end before the jobs they use
};

// Builds and starts the timer from the settings for the service body; a fault while setting it
// up is written to the console and logged, and gives null.
std::unique_ptr<CronMail> StartCronMail(const setting::Server& server, std::shared_ptr<db_driver::Engine> engine,
                                        const clocks::Clock& clock, const std::filesystem::path& root,
                                        file::NameLocks& saves);

}  // namespace indicator::mail
