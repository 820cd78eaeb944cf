/*
 * Adds calendar marks to the rows of a result page. For each row, MarkRow reads the equipment's
 * plans that touch the month, then each plan's jobs in that month, and writes one text per job
 * under its day key. CalendarKey and StateDigit work on date text alone, which relies on
 * year-first dates with zero-padded parts.
 */
#include "data_api/upkeep_calendar.hpp"

#include <chrono>
#include <map>
#include <vector>

#include "app/request_values.hpp"
#include "clocks/local_time.hpp"
#include "db/value_text.hpp"

namespace data_api {
namespace {

using TextRow = std::map<std::string, std::string>;

// A plan counts if its own month matches or if it has a job in the month. For 2024-05 the bounds
// become 2024-05-01 and 2024-05-31.
const char* const kPlansOfMonth =
    "SELECT seviceplan.* FROM seviceplan WHERE seviceplan.eqId = ? AND (seviceplan.month=? OR (SELECT COUNT(*) FROM "
    "bigupkeep WHERE seviceplanId = seviceplan.`id` AND plantime BETWEEN CONCAT(?,'-01') AND CONCAT(?,'-31'))>0) ";
const char* const kJobsOfMonth =
    "SELECT * FROM bigupkeep where seviceplanId = ? and plantime between concat(?,'-01') and concat(?,'-31') ";

// The rows of a calendar read as column-name-to-text maps; none when the read fails.
std::vector<TextRow> ReadTexts(db_driver::Session& session, const char* sql, const db_driver::Args& args) {
  std::vector<TextRow> out;
  auto rs = session.Query(sql, args);
  if (!rs) return out;
  for (const auto& row : rs->rows) {
    TextRow texts;
    for (std::size_t i = 0; i < rs->columns.size() && i < row.size(); ++i)
      texts[rs->columns[i].name] = db::CellText(row[i]);
    out.push_back(std::move(texts));
  }
  return out;
}

std::string Field(const TextRow& row, const std::string& column) {
  auto it = row.find(column);
  return it == row.end() ? "" : it->second;
}

// The row's id bound as the page gave it: a number as a number, anything else as its text.
db_driver::Arg IdArg(const nlohmann::json& id) {
  if (id.is_number_integer()) return id.get<std::int64_t>();
  if (id.is_number_unsigned()) return id.get<std::uint64_t>();
  if (id.is_null()) return std::monostate{};
  return app::TextOf(id);
}

void MarkRow(db_driver::Session& session, nlohmann::json& row, const std::string& month, const std::string& yesterday) {
  for (const auto& plan : ReadTexts(session, kPlansOfMonth, {IdArg(row["id"]), month, month, month})) {
    std::string plan_id = Field(plan, "id");
    for (const auto& job : ReadTexts(session, kJobsOfMonth, {plan_id, month, month})) {
      std::string plantime = Field(job, "plantime");
      auto key = CalendarKey(plantime);
      // A job whose planned day is too short for a key gets no mark.
      if (!key) continue;
      // Five parts joined by "#": plan name, plan id, state, job id, pushback id. Open job 345 of
      // plan 12 named Oil gives "Oil#12#0#345#" when the last part is empty. A second job on the
      // same day overwrites the first.
      row[*key] = Field(plan, "upkeepName") + "#" + plan_id + "#" +
                  StateDigit(Field(job, "flowCompeleted"), plantime, yesterday) + "#" + Field(job, "id") + "#" +
                  Field(job, "pushbackId");
    }
  }
}

}  // namespace

std::string YesterdayText(const clocks::Clock& clock) {
  return clocks::LocalDayText(clock.Now() - std::chrono::hours(24));
}

std::optional<std::string> CalendarKey(const std::string& plantime) {
  // "2024-05-07" gives "m7" and "2024-05-17" gives "m17". Nine characters are enough for a
  // one-digit day at the end.
  if (plantime.size() < 9) return std::nullopt;
  // The day is the ninth and tenth characters of the day text the value begins with.
  std::string day = plantime.substr(8, 2);
  if (day.size() == 2 && day[0] == '0') day.erase(0, 1);
  return "m" + day;
}

char StateDigit(const std::string& flow_completed, const std::string& plantime, const std::string& yesterday) {
  // This is a text comparison, so an empty value sorts below "2" and counts as not completed.
  if (flow_completed >= "2") return '1';
  // With yesterday 2024-05-09, an open job of 2024-05-08 gives '2' and one of 2024-05-09 still
  // gives '0'.
  return plantime < yesterday ? '2' : '0';
}

void MarkUpkeepCalendar(db_driver::Session& session, nlohmann::json& page, const std::string& month,
                        const std::string& yesterday) {
  // A page of another shape is left as it is.
  if (!page.is_object() || !page.contains("list") || !page["list"].is_array()) return;
  for (auto& row : page["list"])
    if (row.is_object() && row.contains("id")) MarkRow(session, row, month, yesterday);
}

}  // namespace data_api
