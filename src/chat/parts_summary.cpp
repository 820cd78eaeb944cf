/*
 * Counts the recent parts by their sync flag, puts both numbers into one text and inserts that
 * text once per recipient. Everything runs through one JobTx, which ends when the function
 * returns, early returns included.
 */
#include "chat/parts_summary.hpp"

#include "chat/job_tx.hpp"
#include "clocks/local_time.hpp"
#include "db/value_text.hpp"
#include "logging/log.hpp"

namespace chat {
namespace {

// Gives a single row: column 0 counts issync=1, column 1 counts issync=0, both over the same
// one-day window.
constexpr const char* kCounts =
    "select count(*) success,(select count(*) from parts ps   where ps.chargeDate  >= DATE_SUB(now(),INTERVAL 1 DAY) "
    "and ps.issync=0  ) woring   from parts where parts.chargeDate >= DATE_SUB(now(),INTERVAL 1 DAY) and "
    "parts.issync=1 ";
constexpr const char* kRecipients =
    " select empid from user where id in(select user_id from user_role where role_id in (select id  from role  where "
    "easInformationReception = 1))";
constexpr const char* kInsert = "INSERT INTO wxworkmsg(date,userid,msg,formcode,type,note) VALUES(?,?,?,?,?,?)";

// Integers keep their type and null stays null; other values are passed as text.
db_driver::Arg ArgOf(const db_driver::Cell& cell) {
  if (auto* i = std::get_if<std::int64_t>(&cell)) return *i;
  if (auto* u = std::get_if<std::uint64_t>(&cell)) return *u;
  if (db_driver::IsNull(cell)) return std::monostate{};
  return db::CellText(cell);
}

}  // namespace

// Counts "12" and "3" give "【eas】同步成功12条同步失败3条".
std::string SummaryText(const std::string& success, const std::string& failed) {
  return "【eas】同步成功" + success + "条同步失败" + failed + "条";
}

void SummariseSync(db_driver::Engine& engine, const clocks::Clock& clock) {
  JobTx tx(engine, db::Notice::kStderr);
  auto counts = tx.Query(kCounts);
  auto recipients = tx.Query(kRecipients);
  // Both queries have run by now, so when both fail both errors are logged before the return.
  if (!counts) logging::Error("获取备件同步成功与否__error:", counts.error().message);
  if (!recipients) logging::Error("获取备件同步成功与否__error:", recipients.error().message);
  if (!counts || !recipients || counts->rows.empty() || counts->rows[0].size() < 2) return;
  const std::string text = SummaryText(db::CellText(counts->rows[0][0]), db::CellText(counts->rows[0][1]));
  for (const auto& recipient : recipients->rows) {
    auto done = tx.Exec(kInsert, {clocks::LocalDayText(clock.Now()), ArgOf(recipient[0]), text, std::string("eas"),
                                  std::int64_t{0}, std::monostate{}});
    // A failed insert is logged and the loop goes on with the next recipient.
    if (!done) logging::Error("插入eas同步信息到微信信息表__error:", done.error().message);
  }
}

}  // namespace chat
