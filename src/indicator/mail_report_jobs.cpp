/*
 * Binds the engine, clock, program directory and save locks once, so that the timer's jobs can
 * build the day's workbook and find its path without arguments.
 */
#include "indicator/mail_report_jobs.hpp"

#include <utility>

#include "indicator/day.hpp"
#include "indicator/group_workbook.hpp"

namespace indicator {

MailReportJobs::MailReportJobs(const setting::Server& server, std::shared_ptr<db_driver::Engine> engine,
                               const clocks::Clock& clock, std::filesystem::path root, file::NameLocks& saves)
    : mail_schedule_(server.CronFormula),
      engine_(std::move(engine)),
      clock_(clock),
      root_(std::move(root)),
      saves_(saves) {}

// Dereferences the engine unchecked, so callers must make sure that it is not null.
void MailReportJobs::BuildWorkbook() const { GetMailData(*engine_, clock_, root_, saves_); }

// Reads the clock on each call, so the path moves on with the date.
std::filesystem::path MailReportJobs::TodaysWorkbook() const { return NightlyWorkbookPath(root_, DayText(clock_)); }

}  // namespace indicator
