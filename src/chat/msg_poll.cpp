#include "chat/msg_poll.hpp"

#include "chat/job_tx.hpp"
#include "logging/log.hpp"

namespace chat {
namespace {

constexpr const char* kStatements =
    "select sqlstr from apisql where sqlname in ('getWXworkMsg','updateWXworkMsg') order by sqlname";

struct Statements {
  std::string select;
  std::string mark;
};

// The two statements; none when either is missing (or reading failed, which is logged). A text
// that is no text is a fault.
e::Result<std::optional<Statements>> ReadStatements(JobTx& tx) {
  auto rows = tx.Query(kStatements);
  if (!rows) {
    logging::Error("select from sqls err ", rows.error().message);
    return std::optional<Statements>();
  }
  if (rows->rows.size() < 2) return std::optional<Statements>();
  const auto* select = std::get_if<std::string>(&rows->rows[0][0]);
  const auto* mark = std::get_if<std::string>(&rows->rows[1][0]);
  if (!select || !mark) return e::Error{"sqlstr is not a text"};
  return std::optional<Statements>(Statements{*select, *mark});
}

Batch BatchOf(const db_driver::ResultSet& rs) {
  Batch batch;
  batch.reserve(rs.rows.size());
  for (const auto& row : rs.rows) {
    MsgRow named;
    for (std::size_t i = 0; i < rs.columns.size() && i < row.size(); ++i) named[rs.columns[i].name] = row[i];
    batch.push_back(std::move(named));
  }
  return batch;
}

// The selected rows, marked; none when the select failed.
Batch SelectAndMark(JobTx& tx, const Statements& sql) {
  auto selected = tx.Query(sql.select);
  if (!selected) {
    logging::Error("select from wxworkmsg err ", selected.error().message, 0);
    return {};
  }
  if (auto marked = tx.Exec(sql.mark); !marked)
    logging::Error("update wxworkmsg err ", marked.error().message, selected->rows.size());
  return BatchOf(*selected);
}

}  // namespace

void PollMessages(db_driver::Engine& engine, MsgChan& queue) {
  JobTx tx(engine, db::Notice::kStderr);
  auto statements = ReadStatements(tx);
  if (!statements) {
    (void)tx.End();  // nothing written; a failed commit is logged
    logging::Error("GetMsg pnic err", statements.error().message);
    return;
  }
  if (!*statements) return;
  Batch batch = SelectAndMark(tx, **statements);
  if (tx.End()) return;  // the marking is undone: the rows come again at the next poll
  if (!batch.empty()) (void)queue.PushNow(std::move(batch));  // refused only once the queue closed
}

}  // namespace chat
