#include <algorithm>

#include "erp/builders.hpp"
#include "erp/send.hpp"

namespace erp {
namespace {

constexpr const char* kZeroStockType = "006";

bool HasZeroStockRow(const std::vector<TextRow>& rows) {
  return std::any_of(rows.begin(), rows.end(), [](const TextRow& r) { return Col(r, "isZeroStock") == "1"; });
}

}  // namespace

Built BigpartUse(const SyncEnv& env, const nlohmann::json& code, const std::string& sqlname,
                 const std::string& bill_type) {
  auto rows = BillRows(env.engine, sqlname, code, kUseTexts);
  if (!rows) return {{}, rows.error()};
  Built built{Col(rows->front(), "id"), std::nullopt};
  const std::string issue = Encode(IssueBill(*rows));
  auto session = TakeSession(env.erp);
  if (!session) return {built.row_id, session.error()};
  if (HasZeroStockRow(*rows)) {
    if (auto err = SendBill(env.erp, *session, Encode(ZeroStockReceipts(*rows)), kZeroStockType))
      return {built.row_id, err};
  }
  built.error = SendBill(env.erp, *session, issue, bill_type);
  return built;
}

}  // namespace erp
