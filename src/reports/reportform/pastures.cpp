// The pastures of the group side by side for one year: the requested year against the year
// before, up to cut-off dates when the requested year is the running one.
#include "reports/reportform/builders.hpp"
#include "reports/reportform/dates.hpp"

namespace reports::reportform {
namespace {

const char* const kPastures = "SELECT `name` FROM pasture where `name` <> 'Loravin' order by sort";

// The end dates of the two runs: today and a year before today in the running year, else the
// requested year's last day for both.
struct EndDates {
  std::string this_year, last_year;
};
EndDates EndsOf(const std::string& year, const clocks::Clock& clock) {
  const LocalDate today = Today(clock);
  if (year == YearText(today)) return {DayText(today), DayText(YearBefore(today))};
  return {year + "-12-31", year + "-12-31"};
}

bool SameName(const std::string& row, const std::string& pasture) { return row == pasture; }

nlohmann::json SideBySide(const ReportCall& call, const Rows& now, const Rows& last,
                          std::initializer_list<Into> now_into, const std::string& fill) {
  const Texts pastures = PastureNames(call, kPastures);
  const Fill filled = [&fill](const std::string&) { return fill; };
  nlohmann::json chart{{"pasture", Array(pastures)}};
  Lay(chart, pastures, now, "name", SameName, now_into, filled);
  Lay(chart, pastures, last, "name", SameName, {{"psum", "lastYear"}}, filled);
  return chart;
}

}  // namespace

Report geteCow(const ReportCall& call) {
  const std::string year = Param(call, "year");
  const EndDates ends = EndsOf(year, call.clock);
  const int times = call.name == "geteCowAllList" ? 6 : 3;
  const std::string sql = ReportSql(call);
  const auto now = RunReport(call, sql, Times(times, {year, ends.this_year}));
  const auto last = RunReport(call, sql, Times(times, {PreviousYear(year), ends.last_year}));
  return Finish({{"chart_data", SideBySide(call, now, last, {{"psum", "nowYear"}, {"lsum", "budgetYear"}}, "0.0000")}});
}

Report getpSumNow(const ReportCall& call) {
  const std::string year = Param(call, "receiveTime");
  const std::string last_end = EndsOf(year, call.clock).last_year;
  const Texts departments = call.name == "getpSumNow" ? Times(6, {Param(call, "departmentName")}) : Texts{};
  const std::string sql = ReportSql(call);
  const auto now = RunReport(call, sql, Join({{"", "", year}, departments}));
  const auto last = RunReport(call, sql, Join({{last_end, last_end, PreviousYear(year)}, departments}));
  return Finish({{"chart_data", SideBySide(call, now, last, {{"psum", "nowYear"}}, "0")}});
}

}  // namespace reports::reportform
