#include "erp/builders.hpp"

namespace erp {
namespace {

BillLaid ReceiptHead(const TextRow& first, std::string number) {
  BillLaid bill;
  bill.bizType = BillNumber{"110"};
  bill.bizDate = Col(first, "BizDate1");
  bill.paymentType = BillNumber{"004"};
  bill.transactionType = BillNumber{"001"};
  bill.number = std::move(number);
  bill.storageOrgUnit.number = Col(first, "SupplyStorageOrg");
  bill.currency = BillNumber{"BB01"};
  bill.creator.number = Col(first, "Creator");
  return bill;
}

}  // namespace

std::vector<BillLaid> ZeroStockReceipts(const std::vector<TextRow>& rows) {
  std::vector<BillLaid> receipts;
  if (rows.empty()) return receipts;
  const TextRow& first = rows.front();
  const std::string base = Col(first, "BillNumber") + "-RK";
  BillLaid filling = ReceiptHead(first, base);
  int counter = 1;
  std::string supplier;
  for (const auto& row : rows) {
    if (Col(row, "isZeroStock") == "0") continue;
    const std::string& own = Col(row, "BalanceSupplier");
    if (supplier.empty()) supplier = own;
    if (own != supplier) {
      receipts.push_back(std::move(filling));
      filling = ReceiptHead(first, base + "-" + std::to_string(counter++));
      supplier = own;
    }
    filling.entry.push_back(ReceiptEntryOfIssueRow(row));
    filling.supplier.number = own;
  }
  receipts.push_back(std::move(filling));
  return receipts;
}

}  // namespace erp
