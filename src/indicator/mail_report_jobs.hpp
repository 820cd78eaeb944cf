#pragma once
// The jobs of the mail-report timer: the nightly workbook build at 01:00, and the report mail at
// [server] CronFormula ("0 9 * * *" when the timer refuses it). Built in the service body from
// the settings, the engine and a clock; the timer registers the jobs and runs each due run.
#include <filesystem>
#include <memory>
#include <string>

#include "clocks/clock.hpp"
#include "db_driver/engine.hpp"
#include "file/name_locks.hpp"
#include "setting/setting.hpp"

namespace indicator {

class MailReportJobs {
 public:
  static constexpr const char* kBuildSchedule = "0 1 * * *";
  static constexpr const char* kMailFallback = "0 9 * * *";

  // `root` is the program directory (ending in "/"); the nightly build saves under its
  // name's lock of `saves`, which must outlive this object.
  MailReportJobs(const setting::Server& server, std::shared_ptr<db_driver::Engine> engine, const clocks::Clock& clock,
                 std::filesystem::path root, file::NameLocks& saves);

  // The report mail's schedule as configured; the timer falls back to kMailFallback when it
  // refuses it.
  const std::string& mail_schedule() const { return mail_schedule_; }

  // The nightly build: the day's workbook of the clock's date (GetMailData).
  void BuildWorkbook() const;
  // The file that the day's mail attaches.
  std::filesystem::path TodaysWorkbook() const;

 private:
  std::string mail_schedule_;
  std::shared_ptr<db_driver::Engine> engine_;
  const clocks::Clock& clock_;
  std::filesystem::path root_;
  file::NameLocks& saves_;
};

}  // namespace indicator
