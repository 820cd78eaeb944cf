/*
 * Puts two jobs on one timer: mailing the day's workbook and building it. The constructor
 * registers both before it starts the timer; each run then asks the shared jobs object for the
 * path or the build. Both jobs check the engine pointer first and log an error when it is null.
 * StartCronMail wraps the construction and turns an exception into a null result.
 */
#include "indicator/mail/cron_mail.hpp"

#include <exception>
#include <utility>

#include "console/console.hpp"
#include "indicator/mail/send_mail.hpp"
#include "logging/log.hpp"

namespace indicator::mail {

namespace {
constexpr std::size_t kPoolSize = 2;
}

// engine_ copies the pointer before jobs_ moves from it. Members initialise in declaration order,
// so engine_ must stay declared ahead of jobs_.
CronMail::CronMail(const setting::Server& server, std::shared_ptr<db_driver::Engine> engine, const clocks::Clock& clock,
                   std::filesystem::path root, file::NameLocks& saves, SmtpClient client, const date::time_zone* zone)
    : engine_(engine),
      clock_(clock),
      jobs_(server, std::move(engine), clock, std::move(root), saves),
      client_(std::move(client)),
      timer_(clock, kPoolSize, zone) {
  console::StdLog("Starting Cron...");
  AddMail();
  AddBuild();
  timer_.Start();
}

void CronMail::AddMail() {
  // The job holds a bare this, so the object must stay at one address while the timer can run it.
  auto job = [this] {
    if (!engine_) {
      logging::Error(" SendMail pnic err", "no database engine");
      return;
    }
    SendMail(*engine_, client_, clock_, jobs_.TodaysWorkbook());
  };
  const std::string& spec = jobs_.mail_schedule();
  // Add gives a value only on refusal. If the fallback is refused too, no mail job is registered,
  // but the constructor still goes on to the build job.
  if (auto refused = timer_.Add(spec, "SendMail", job)) {
    console::WriteStderr("cron1 err " + refused->message);
    const char* fallback = indicator::MailReportJobs::kMailFallback;
    if (auto again = timer_.Add(fallback, "SendMail", job))
      console::WriteStderr("cron2 err " + again->message);
    else
      console::WriteStderr(std::string("开始启动定时任务发送邮件 ") + fallback);
    return;
  }
  console::WriteStderr("开始启动定时任务发送邮件  " + spec);
}

void CronMail::AddBuild() {
  auto job = [this] {
    // BuildWorkbook dereferences the engine without a check, so the null test has to come first.
    if (!engine_) {
      logging::Error("GetMailData", "no database engine");
      return;
    }
    jobs_.BuildWorkbook();
  };
  if (auto refused = timer_.Add(indicator::MailReportJobs::kBuildSchedule, "GetMailData", job))
    console::WriteStderr("cron3 err " + refused->message);
}

std::unique_ptr<CronMail> StartCronMail(const setting::Server& server, std::shared_ptr<db_driver::Engine> engine,
                                        const clocks::Clock& clock, const std::filesystem::path& root,
                                        file::NameLocks& saves) {
  try {
    return std::make_unique<CronMail>(server, std::move(engine), clock, root, saves, SmtpClient(server.MailHost));
  } catch (const std::exception& fault) {
    console::WriteStdout(std::string("CronTest pnic err") + fault.what() + " \n");
    logging::Error("panic recover err ", fault.what());
    return nullptr;
  }
}

}  // namespace indicator::mail
