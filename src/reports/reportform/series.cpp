// Series over the months of a year or the days of a month, this year against the year before.
#include "reports/reportform/builders.hpp"
#include "reports/reportform/dates.hpp"

namespace reports::reportform {
namespace {

// Equal texts from position `from` on, both at least that long (and of equal length when whole).
bool SameFrom(const std::string& row, const std::string& point, std::size_t from) {
  return row.size() >= from && point.size() >= from && row.size() == point.size() &&
         row.compare(from, std::string::npos, point, from, std::string::npos) == 0;
}
// Months of a year: the text after "YYYY-".
bool SameMonth(const std::string& row, const std::string& point) { return SameFrom(row, point, 5); }
// Days of a month: the text after "YYYY-MM-".
bool SameDay(const std::string& row, const std::string& point) { return SameFrom(row, point, 8); }
// The two month digits alone; a longer row text (a day) matches its month.
bool SameMonthDigits(const std::string& row, const std::string& point) {
  return row.size() >= 7 && point.size() >= 7 && row.compare(5, 2, point, 5, 2) == 0;
}

std::string Zero(const std::string&) { return "0"; }
// "0" up to the cut-off, "" after it, compared as texts.
Fill ZeroUpTo(std::string cutoff) {
  return [cutoff = std::move(cutoff)](const std::string& point) { return point <= cutoff ? "0" : ""; };
}

// The this-year run into nowYear (and more), the previous-year run into lastYear.
struct YearAgainstYear {
  const Texts& points;
  const Match& match;
  Fill now_fill;
};

nlohmann::json Compare(const YearAgainstYear& series, const Rows& now, const Rows& last,
                       std::initializer_list<Into> now_into) {
  nlohmann::json chart = nlohmann::json::object();
  Lay(chart, series.points, now, "month", series.match, now_into, series.now_fill);
  Lay(chart, series.points, last, "month", series.match, {{"psum", "lastYear"}}, Zero);
  return chart;
}

// Both runs of the report statement.
struct TwoRuns {
  Rows now, last;
};
TwoRuns RunTwice(const ReportCall& call, const Texts& now_args, const Texts& last_args) {
  const std::string sql = ReportSql(call);
  return {RunReport(call, sql, now_args), RunReport(call, sql, last_args)};
}

}  // namespace

Report geteqCostMonth(const ReportCall& call) {
  const std::string at = Param(call, "receiveTime");
  const std::string eq = Param(call, "eqId");
  const auto rows = LookupAndRun(call, {at, eq, at, at, eq, at, at});
  const Texts points = Axis(at, 12);
  nlohmann::json chart{{"months", Array(points)}};
  Lay(chart, points, rows, "yearR", SameMonth, {{"Ucost", "upkeepCost"}, {"Rcost", "repireCost"}}, Zero);
  return Finish({{"chart_data", std::move(chart)}});
}

Report geteCowMonth(const ReportCall& call) {
  const std::string year = Param(call, "year");
  const std::string pasture = Param(call, "pastureName");
  const int times = call.name == "geteCowAllMonthList" ? 6 : 3;
  const auto runs =
      RunTwice(call, Join({Times(times, {year}), {pasture}}), Join({Times(times, {PreviousYear(year)}), {pasture}}));
  const Texts points = Axis(year, 12);
  const Match match = SameMonth;
  auto chart = Compare({points, match, Zero}, runs.now, runs.last, {{"psum", "nowYear"}, {"lsum", "budgetYear"}});
  chart["months"] = Array(points);
  return Finish({{"chart_data", std::move(chart)}});
}

Report getPastureSumMonth(const ReportCall& call) {
  const std::string pasture = Param(call, "pastureName");
  const std::string year = Param(call, "receiveTime");
  const Texts departments = call.name == "getPastureSumMonth" ? Times(6, {Param(call, "departmentName")}) : Texts{};
  const auto runs =
      RunTwice(call, Join({{pasture, year}, departments}), Join({{pasture, PreviousYear(year)}, departments}));
  const Texts points = Axis(year, 12);
  const Match match = SameMonth;
  auto chart =
      Compare({points, match, ZeroUpTo(MonthText(Today(call.clock)))}, runs.now, runs.last, {{"psum", "nowYear"}});
  chart["months"] = Array(points);
  return Finish({{"chart_data", std::move(chart)}});
}

Report getPastureSumDay1(const ReportCall& call) {
  const std::string pasture = Param(call, "pastureName");
  const std::string month = Param(call, "receiveTime");
  const Texts departments = Times(6, {Param(call, "departmentName")});
  const auto runs =
      RunTwice(call, Join({{pasture, month}, departments}), Join({{pasture, PreviousYearMonth(month)}, departments}));
  const Texts points = Axis(month.substr(0, 4), 12);
  const Match match = SameMonthDigits;
  auto chart =
      Compare({points, match, ZeroUpTo(MonthText(Today(call.clock)))}, runs.now, runs.last, {{"psum", "nowYear"}});
  chart["months"] = Array(points);
  return Finish({{"chart_data", std::move(chart)}});
}

Report getPastureSumDay(const ReportCall& call) {
  const std::string pasture = Param(call, "pastureName");
  const std::string month = Param(call, "receiveTime");
  const auto runs = RunTwice(call, {pasture, month}, {pasture, PreviousYearMonth(month)});
  const int days = GetMonthCount(month);
  const Texts points = Axis(month, days);
  const Match match = SameDay;
  auto chart =
      Compare({points, match, ZeroUpTo(DayText(Today(call.clock)))}, runs.now, runs.last, {{"psum", "nowYear"}});
  Texts numbers;
  for (int i = 1; i <= days; ++i) numbers.push_back(std::to_string(i));
  chart["day"] = Array(numbers);
  return Finish({{"chart_data", std::move(chart)}});
}

}  // namespace reports::reportform
