/*
 * Builds receipt bills from the rows whose isZeroStock is not "0", starting a new receipt whenever
 * the supplier changes. The heads all come from the first row, even if that row is skipped.
 */
#include "erp/bill_fields.hpp"
#include "erp/builders.hpp"

namespace erp {
namespace {

BillLaid ReceiptHead(const TextRow& first, std::string number) {
  BillLaid bill = LaidHead(first, LaidForm::kZeroStock);
  bill.number = std::move(number);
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
    // Lines with an empty supplier ahead of the first named one join that supplier's receipt.
    if (supplier.empty()) supplier = own;
    // Rows are split by runs, not grouped: for bill X1, suppliers A, A, B, A give X1-RK, X1-RK-1
    // and X1-RK-2.
    if (own != supplier) {
      receipts.push_back(std::move(filling));
      filling = ReceiptHead(first, base + "-" + std::to_string(counter++));
      supplier = own;
    }
    filling.entry.push_back(LaidEntry(row, LaidForm::kZeroStock));
    filling.supplier.number = own;
  }
  // The loop pushes a receipt only when the next one starts, so the last is added here.
  receipts.push_back(std::move(filling));
  return receipts;
}

}  // namespace erp
