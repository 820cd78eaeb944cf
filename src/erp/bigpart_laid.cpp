#include "erp/builders.hpp"
#include "erp/send.hpp"

namespace erp {
namespace {

constexpr const char* kTransferReceiptType = "008";
constexpr const char* kTransferIssueType = "009";
constexpr const char* kTransferIssueStatement = "syncEASPpartuse";

BillEntry ReceiptEntry(const TextRow& row) {
  BillEntry entry;
  entry.actualPrice = Col(row, "ActualPrice");
  entry.actualTaxPrice = Col(row, "ActualTaxPrice");
  entry.unitActualCost = Col(row, "UnitActualCost");
  entry.unitPurchaseCost = Col(row, "UnitPurchaseCost");
  entry.taxPrice = Col(row, "TaxPrice");
  entry.balanceSupplier.number = Col(row, "BalanceSupplier");
  entry.price = Col(row, "Price");
  entry.actualCost = Col(row, "ActualCost");
  entry.purchaseCost = Col(row, "PurchaseCost");
  entry.amount = Col(row, "Amount");
  entry.taxAmount = Col(row, "TaxAmount");
  entry.contractNumber = Col(row, "ContractNumber");
  entry.warehouse.number = Col(row, "Warehouse");
  entry.unit.number = Col(row, "Unit");
  entry.material.number = Col(row, "Material");
  entry.qty = Col(row, "Qty");
  return entry;
}

// The receipt of the rows: head from row 0, the rows not exactly "1" as entries, the supplier of
// the last of them.
BillLaid Receipt(const std::vector<TextRow>& rows) {
  const TextRow& first = rows.front();
  BillLaid bill;
  bill.bizType.number = Col(first, "BizType");
  bill.bizDate = Col(first, "BizDate");
  bill.description = Col(first, "Description");
  bill.paymentType.number = Col(first, "PaymentType");
  bill.transactionType.number = Col(first, "TransactionType");
  bill.number = Col(first, "BillNumber");
  bill.storageOrgUnit.number = Col(first, "StorageOrgUnit");
  bill.currency.number = Col(first, "Currency");
  bill.creator.number = Col(first, "Creator");
  for (const auto& row : rows) {
    if (Col(row, "isZeroStock") == "1") continue;
    bill.entry.push_back(ReceiptEntry(row));
    bill.supplier.number = Col(row, "BalanceSupplier");
  }
  return bill;
}

}  // namespace

Built BigpartLaid(const SyncEnv& env, const nlohmann::json& code, const std::string& sqlname,
                  const std::string& bill_type) {
  auto rows = BillRows(env.engine, sqlname, code, kLaidTexts);
  if (!rows) return {{}, rows.error()};
  Built built{Col(rows->front(), "id"), std::nullopt};
  BillLaid receipt = Receipt(*rows);
  if (receipt.entry.empty()) return built;
  auto session = TakeSession(env.erp);
  if (!session) return {built.row_id, session.error()};
  if (auto err = SendBill(env.erp, *session, Encode(std::vector<BillLaid>{std::move(receipt)}), bill_type))
    return {built.row_id, err};
  if (bill_type == kTransferReceiptType)
    BigpartUseTransfer(env, Col(rows->front(), "useCode"), kTransferIssueStatement, kTransferIssueType);
  return built;
}

}  // namespace erp
