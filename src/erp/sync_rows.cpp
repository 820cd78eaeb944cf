/*
 * Runs one bill sync from start to end: it reads the rows, shapes them into bills, takes a
 * session, sends the bills in order and then runs the optional follow-up step. Errors after the
 * read carry the first row's id along.
 */
#include "erp/builders.hpp"
#include "erp/send.hpp"

namespace erp {

Built SyncRows(const SyncEnv& env, const nlohmann::json& code, const std::string& sqlname, const std::string& bill_type,
               const BillShape& shape) {
  auto rows = BillRows(env.engine, sqlname, code, *shape.texts);
  if (!rows) return {{}, rows.error()};
  Built built{Col(rows->front(), "id"), std::nullopt};
  const std::vector<Outgoing> bills = shape.bills(*rows, bill_type);
  // With nothing to send, neither the log-in nor the follow-up step runs.
  if (bills.empty()) return built;
  auto session = TakeSession(env.erp);
  if (!session) return {built.row_id, session.error()};
  // The first refusal ends the sync; bills sent before it are not taken back here.
  for (const auto& bill : bills)
    if (auto err = SendBill(env.erp, *session, bill.json, bill.bill_type)) return {built.row_id, err};
  if (shape.after) built.error = shape.after(env, *rows, built.row_id, bill_type);
  return built;
}

}  // namespace erp
