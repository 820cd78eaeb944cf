/*
 * Takes a report from its name to JSON: the statement text is looked up by report name, run with
 * positional texts, and its rows come back as maps that builders read by column name. Lay then
 * spreads such rows over an axis of points, and Finish closes the object. RunReport, ReportSql and
 * PastureNames log a failure and carry on with an empty result, so a builder can still answer with
 * fill values. Run alone hands the error back to its caller.
 */
#include "reports/reportform/frame.hpp"

#include "app/request_values.hpp"
#include "db/query.hpp"
#include "db/statement_store.hpp"
#include "db/value_text.hpp"
#include "logging/log.hpp"

namespace reports::reportform {
namespace {

// A DATE column as the server writes it; every other cell by the common text form.
std::string CellOf(const db_driver::Column& column, const db_driver::Cell& cell) {
  const auto* date = std::get_if<db_driver::LocalDateTime>(&cell);
  // Ten characters hold "YYYY-MM-DD", so the time of day is dropped.
  if (date && column.type_name == "DATE") return db::CellText(cell).substr(0, 10);
  return db::CellText(cell);
}

Rows RowsOf(const db_driver::ResultSet& rs) {
  Rows rows;
  rows.reserve(rs.rows.size());
  for (const auto& cells : rs.rows) {
    Row row;
    // Stops at the shorter of the two, so a column without a cell gets no key and Column reads it
    // as "". Of two columns with the same name, the later one wins.
    for (std::size_t i = 0; i < rs.columns.size() && i < cells.size(); ++i)
      row.insert_or_assign(rs.columns[i].name, CellOf(rs.columns[i], cells[i]));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

std::string Param(const ReportCall& call, std::string_view key) { return app::Text(call.params, key); }

const std::string& Column(const Row& row, std::string_view key) {
  // Static because a reference to it is returned; a found value instead lives only as long as the
  // row.
  static const std::string none;
  auto it = row.find(key);
  return it == row.end() ? none : it->second;
}

void LogFailure(const std::string& report, const e::Error& error) {
  logging::Error("GetReportform", report, error.message);
}

std::string ReportSql(const ReportCall& call) {
  auto found = call.statements.GetSqlByNameDB(call.name);
  if (!found) {
    LogFailure(call.name, found.error());
    return "";
  }
  return found->sqlstr;
}

e::Result<Rows> Run(const ReportCall& call, const std::string& sql, const Texts& args) {
  // ReportSql gives "" for a missing statement, which must end here as no rows and not reach the
  // engine.
  if (sql.empty()) return Rows{};
  if (auto refused = db::sqlCheckParam(sql)) return *refused;
  auto rs = call.statements.engine().Query(sql, db_driver::Args(args.begin(), args.end()));
  if (!rs) return rs.error();
  return RowsOf(*rs);
}

Rows RunReport(const ReportCall& call, const std::string& sql, const Texts& args) {
  auto rows = Run(call, sql, args);
  if (rows) return std::move(rows).value();
  LogFailure(call.name, rows.error());
  return {};
}

Rows LookupAndRun(const ReportCall& call, const Texts& args) { return RunReport(call, ReportSql(call), args); }

Texts PastureNames(const ReportCall& call, const char* sql) {
  Texts names;
  auto rows = Run(call, sql, {});
  if (!rows) {
    LogFailure(call.name, rows.error());
    return names;
  }
  for (const auto& row : *rows) names.push_back(Column(row, "name"));
  return names;
}

Texts Times(int count, const Texts& texts) {
  Texts out;
  for (int i = 0; i < count; ++i) out.insert(out.end(), texts.begin(), texts.end());
  return out;
}

Texts Join(std::initializer_list<Texts> parts) {
  Texts out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

void Lay(nlohmann::json& chart, const Texts& points, const Rows& rows, const char* key, const Match& match,
         std::initializer_list<Into> into, const Fill& fill) {
  // Lists are made before any point is laid, so an empty axis still gives []. An existing list is
  // kept, and a second Lay on it appends.
  for (const auto& to : into)
    if (!chart.contains(to.list)) chart[to.list] = nlohmann::json::array();
  for (const auto& point : points) {
    bool matched = false;
    // No break after a match: points a, b with two rows for a and none for b give three entries,
    // two values and one fill, so a list can outgrow the axis.
    for (const auto& row : rows) {
      if (!match(Column(row, key), point)) continue;
      matched = true;
      for (const auto& to : into) chart[to.list].push_back(Column(row, to.column));
    }
    if (matched) continue;
    const std::string filled = fill(point);
    for (const auto& to : into) chart[to.list].push_back(filled);
  }
}

nlohmann::json Array(const Texts& texts) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& t : texts) out.push_back(t);
  return out;
}

nlohmann::json Finish(nlohmann::json object) {
  object["code"] = 0;
  object["message"] = "ok";
  return object;
}

}  // namespace reports::reportform
