#include "erp/builders.hpp"
#include "erp/mark_row.hpp"
#include "erp/send.hpp"

namespace erp {
namespace {

BillLaid TransferIssue(const std::vector<TextRow>& rows) {
  const TextRow& first = rows.front();
  BillLaid bill;
  bill.bizType.number = Col(first, "BizTypeNumber");
  bill.bizDate = Col(first, "BizDate1");
  bill.description = Col(first, "Description");
  bill.paymentType.number = Col(first, "PaymentType");
  bill.transactionType.number = Col(first, "TransactionType");
  bill.number = Col(first, "BillNumber");
  bill.storageOrgUnit.number = Col(first, "SupplyStorageOrg");
  bill.supplier.number = Col(first, "BalanceSupplier");
  bill.currency = BillNumber{"BB01"};
  bill.creator.number = Col(first, "Creator");
  for (const auto& row : rows) {
    BillEntry entry = ReceiptEntryOfIssueRow(row);
    entry.storeType = BillNumber{"G"};
    entry.storeStatus = BillNumber{"1"};
    bill.entry.push_back(std::move(entry));
  }
  return bill;
}

}  // namespace

Built BigpartUseTransfer(const SyncEnv& env, const nlohmann::json& code, const std::string& sqlname,
                         const std::string& bill_type) {
  auto rows = BillRows(env.engine, sqlname, code, kUseTexts);
  if (!rows) return {{}, rows.error()};
  Built built{Col(rows->front(), "id"), std::nullopt};
  auto session = TakeSession(env.erp);
  if (!session) return {built.row_id, session.error()};
  if (auto err = SendBill(env.erp, *session, Encode(std::vector<BillLaid>{TransferIssue(*rows)}), bill_type))
    return {built.row_id, err};
  if (!built.row_id.empty()) built.error = MarkSynced(env.engine, "bigpartuse", built.row_id);
  return built;
}

}  // namespace erp
