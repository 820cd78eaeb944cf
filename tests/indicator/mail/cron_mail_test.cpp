#include "indicator/mail/cron_mail.hpp"

#include <date/tz.h>
#include <gtest/gtest.h>

#include <string>

namespace {

clocks::Clock::TimePoint Utc(int hour, int minute) {
  using namespace std::chrono;
  return sys_days(year(2021) / 3 / 4) + hours(hour) + minutes(minute);
}

// The mail's schedule, the fallback for what the timer refuses, and the build at 01:00, read
// as the timer's next due times in UTC. No engine: nothing is run.
TEST(MailCronMail, SchedulesTheMailAndTheNightlyBuild) {
  struct Case {
    std::string formula;
    int hour, minute;
  };
  for (const Case& c : {Case{"30 8 * * *", 8, 30}, Case{"", 9, 0}, Case{"0 30 8 * * *", 9, 0}, Case{"junk", 9, 0}}) {
    setting::Server server;
    server.CronFormula = c.formula;
    clocks::FakeClock clock(Utc(0, 30));
    file::NameLocks saves;
    indicator::mail::CronMail timer(server, nullptr, clock, "/nonexistent/", saves,
                                    indicator::mail::SmtpClient("127.0.0.1", 9), date::locate_zone("Etc/UTC"));
    EXPECT_EQ(timer.timer().NextDue(), Utc(1, 0)) << c.formula;
    EXPECT_EQ(timer.timer().RunDue(Utc(1, 0)), 1u);
    timer.timer().Drain();
    EXPECT_EQ(timer.timer().NextDue(), Utc(c.hour, c.minute)) << c.formula;
    EXPECT_EQ(timer.timer().RunDue(Utc(c.hour, c.minute)), 1u) << c.formula;
    timer.timer().Drain();
  }
}

}  // namespace
