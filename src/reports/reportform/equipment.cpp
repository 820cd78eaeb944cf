// Equipment cost, status and class reports: rows copied into lists, the status counts of one
// pasture, and the status shares of every pasture in percent.
#include <charconv>
#include <cmath>

#include "app/request_values.hpp"
#include "console/console.hpp"
#include "reports/reportform/builders.hpp"

namespace reports::reportform {
namespace {

// One list in chart_data per column, one element per row.
nlohmann::json RowLists(const Rows& rows, std::initializer_list<Into> into) {
  nlohmann::json chart = nlohmann::json::object();
  // The lists are made before any row is read, so an empty result gives empty lists instead of
  // missing keys. Element i of every list comes from row i.
  for (const auto& to : into) chart[to.list] = nlohmann::json::array();
  for (const auto& row : rows)
    for (const auto& to : into) chart[to.list].push_back(Column(row, to.column));
  return chart;
}

// count / total * 100 with exactly two decimals; "NaN", "+Inf" and "-Inf" where it is not finite.
std::string Percent(std::int64_t count, std::int64_t total) {
  // Dividing as doubles gives a value even for a zero total: 0 of 0 is "NaN" and 5 of 0 is "+Inf".
  // 8 of 40 gives "20.00".
  const double rate = static_cast<double>(count) / static_cast<double>(total) * 100;
  if (std::isnan(rate)) return "NaN";
  if (std::isinf(rate)) return rate > 0 ? "+Inf" : "-Inf";
  // The largest double has 309 digits before the point, so the buffer holds any finite value and
  // the conversion cannot run out of room.
  char buf[400];
  auto end = std::to_chars(buf, buf + sizeof buf, rate, std::chars_format::fixed, 2).ptr;
  return std::string(buf, end);
}

}  // namespace

Report geteqCostYear(const ReportCall& call) {
  const std::string eq = Param(call, "eqId");
  const auto rows = LookupAndRun(call, {eq, eq, eq});
  return Finish(
      {{"chart_data", RowLists(rows, {{"yearR", "year"}, {"Ucost", "upkeepCost"}, {"Rcost", "repireCost"}})}});
}

Report getEqRunSurveyListDay(const ReportCall& call) {
  const auto rows = LookupAndRun(call, {Param(call, "pastureName"), Param(call, "praseTime")});
  // No row means no report at all, whereas the list reports here answer with empty lists.
  if (rows.empty()) return std::nullopt;
  const Row& row = rows.front();
  nlohmann::json psm = nlohmann::json::array();
  static const std::pair<const char*, const char*> kStates[] = {
      {"在用", "eqUse"}, {"闲置", "eqXZ"}, {"报废", "eqBF"}, {"封存", "eqFC"}};
  for (const auto& [label, column] : kStates) psm.push_back({{"name", label}, {"value", Column(row, column)}});
  return Finish({{"psm", std::move(psm)}, {"total", Column(row, "eqSum")}});
}

Report getEqRunSurveyListPasture(const ReportCall& call) {
  // This query fixes the order of the chart; the order of the status rows does not matter.
  const Texts pastures = PastureNames(call, "SELECT `name` FROM pasture order by sort");
  const auto rows = LookupAndRun(call, {Param(call, "praseTime")});
  static const char* const kCounts[][2] = {
      {"eqUse", "eqUseRate"}, {"eqXZ", "eqXZRate"}, {"eqBF", "eqBFRate"}, {"eqFC", "eqFCRate"}};
  nlohmann::json chart{{"pastureName", Array(pastures)}};
  for (const auto& count : kCounts) chart[count[1]] = nlohmann::json::array();
  for (const auto& pasture : pastures) {
    bool matched = false;
    // Each matching row adds one element to every rate list, so the lists stay level with
    // pastureName as long as a pasture has at most one row.
    for (const auto& row : rows) {
      if (Column(row, "pastureName") != pasture) continue;
      matched = true;
      const std::int64_t total = app::ParseInteger(Column(row, "eqSum"));
      for (const auto& count : kCounts)
        chart[count[1]].push_back(Percent(app::ParseInteger(Column(row, count[0])), total));
    }
    // A pasture without a row gets "0" to hold its place, while a counted zero reads "0.00".
    if (!matched)
      for (const auto& count : kCounts) chart[count[1]].push_back("0");
  }
  return Finish({{"chart_data", std::move(chart)}});
}

Report geteqclassFeeSum(const ReportCall& call) {
  const std::string class_name = Param(call, "eqClassName");
  // Run is called directly so that the error is at hand for the console line below. The class name
  // fills two places of the statement.
  auto rows = Run(call, ReportSql(call), {Param(call, "year"), Param(call, "month"), class_name, class_name});
  if (!rows) {
    LogFailure(call.name, rows.error());
    console::WriteStdout("wwwwwwwwwwwwww " + rows.error().message);
  }
  // After a failure the report is still sent, with both lists empty.
  const Rows none;
  return Finish({{"chart_data", RowLists(rows ? *rows : none, {{"psum", "data1"}, {"typeName", "data2"}})}});
}

Report geteqclassSumMonth(const ReportCall& call) {
  const auto rows =
      LookupAndRun(call, {Param(call, "pastureName"), Param(call, "receiveTime"), Param(call, "deptName")});
  // typeName is both the column read and the list it fills.
  return Finish({{"chart_data", RowLists(rows, {{"typeName", "typeName"}, {"psum", "eqCost"}})}});
}

}  // namespace reports::reportform
