#pragma once
// What the report builders share: their call, parameters read as texts, the report statement
// looked up by the report name and run with positional texts, rows as text maps, series laid
// over an axis, and the report object's code and message.
#include <functional>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clocks/clock.hpp"
#include "db/statement_store.hpp"
#include "db_driver/engine.hpp"
#include "e/result.hpp"

namespace reports::reportform {

// One request of a report: the requested name (also its statement's name), "parammaps", the clock
// and the store of its statements (and of the engine they run on).
struct ReportCall {
  const std::string& name;
  const nlohmann::json& params;
  const clocks::Clock& clock;
  db::StatementStore& statements;
};

// A report object, or none (the answer's data is then null).
using Report = std::optional<nlohmann::json>;
using Builder = Report (*)(const ReportCall&);

// A row: column name to text; NULL reads as "".
using Row = std::map<std::string, std::string, std::less<>>;
using Rows = std::vector<Row>;
using Texts = std::vector<std::string>;

// A parameter as text: a string as it is, any other value as its JSON text, "" when missing.
std::string Param(const ReportCall& call, std::string_view key);
// A column of a row, "" when the row lacks it.
const std::string& Column(const Row& row, std::string_view key);

// An Error log line naming the report and the failure.
void LogFailure(const std::string& report, const e::Error& error);

// The report's statement text by the report name ("" when there is none or the lookup failed;
// a failed lookup is logged naming the report).
std::string ReportSql(const ReportCall& call);
// Runs a statement on the call's engine with the texts as arguments; an empty text gives no rows.
e::Result<Rows> Run(const ReportCall& call, const std::string& sql, const Texts& args);
// Run, with a failure logged naming the report and read as no rows.
Rows RunReport(const ReportCall& call, const std::string& sql, const Texts& args);
// The statement looked up and run once.
Rows LookupAndRun(const ReportCall& call, const Texts& args);

// The `name` column of a pasture list query; a failing one is logged and gives none.
Texts PastureNames(const ReportCall& call, const char* sql);

// The texts repeated: Times(3, {a, b}) gives a, b, a, b, a, b.
Texts Times(int count, const Texts& texts);
// The texts joined: Join({a, b}, {c}) gives a, b, c.
Texts Join(std::initializer_list<Texts> parts);

// Where a value column of matching rows goes.
struct Into {
  const char* column;
  const char* list;
};
using Match = std::function<bool(const std::string& row_key, const std::string& point)>;
using Fill = std::function<std::string(const std::string& point)>;

// For every point in order: each row whose key column matches it appends its value columns to
// their lists, in row order; a point no row matches appends the fill to each of those lists.
void Lay(nlohmann::json& chart, const Texts& points, const Rows& rows, const char* key, const Match& match,
         std::initializer_list<Into> into, const Fill& fill);

// The texts as a JSON array.
nlohmann::json Array(const Texts& texts);

// The report object: the members given, with code 0 and message "ok".
nlohmann::json Finish(nlohmann::json object);

}  // namespace reports::reportform
