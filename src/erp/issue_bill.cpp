#include "erp/builders.hpp"

namespace erp {

BillUse IssueBill(const std::vector<TextRow>& rows) {
  BillUse bill;
  if (rows.empty()) return bill;
  const TextRow& first = rows.front();
  const std::string& department = Col(first, "Department");
  bill.head = BillUseHead{Col(first, "BillNumber"),
                          Col(first, "BizDate"),
                          Col(first, "BizTypeNumber"),
                          Col(first, "TransactionType"),
                          department,
                          Col(first, "SupplyStorageOrg"),
                          Col(first, "StorageOrg"),
                          department,
                          Col(first, "Remark"),
                          Col(first, "Creator")};
  for (const auto& row : rows)
    bill.entrys.push_back(BillUseEntrys{Col(row, "MaterielNumber"), Col(row, "Lot"), Col(row, "Amount"),
                                        Col(row, "MeteredUnit"), Col(row, "WareHouse"), Col(row, "Location"),
                                        Col(row, "Picker"), Col(row, "EntryRemark"), department, department});
  return bill;
}

BillEntry ReceiptEntryOfIssueRow(const TextRow& row) {
  const std::string& price = Col(row, "Price");
  const std::string& sum = Col(row, "SumPrice");
  BillEntry entry;
  entry.actualPrice = price;
  entry.actualTaxPrice = price;
  entry.unitActualCost = sum;
  entry.unitPurchaseCost = price;
  entry.taxPrice = price;
  entry.balanceSupplier.number = Col(row, "BalanceSupplier");
  entry.price = price;
  entry.actualCost = sum;
  entry.purchaseCost = sum;
  entry.amount = sum;
  entry.taxAmount = sum;
  entry.contractNumber = Col(row, "ContractNumber");
  entry.warehouse.number = Col(row, "WareHouse");
  entry.unit.number = Col(row, "MeteredUnit");
  entry.material.number = Col(row, "MaterielNumber");
  entry.qty = Col(row, "Amount");
  return entry;
}

}  // namespace erp
