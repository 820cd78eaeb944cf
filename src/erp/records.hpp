#pragma once
// The bill records sent to the ERP, written as compact JSON with their keys in field order.
#include <string>
#include <vector>

namespace erp {

// A code of ERP master data, sent as {"number":...}.
struct BillNumber {
  std::string number;
};

struct BillUseHead {
  std::string billNumber, bizDate, bizTypeNumber, transactionType, department, supplyStorageOrg, storageOrg, costCenter,
      remark, creator;
};

// One issue line.
struct BillUseEntrys {
  std::string materielNumber, lot, amount, meteredUnit, wareHouse, location, picker, entryRemark, masterDepartment,
      entryCostCenter;
};

// The issue bill, sent as one object.
struct BillUse {
  BillUseHead head;
  std::vector<BillUseEntrys> entrys;
};

// One receipt line.
struct BillEntry {
  std::string actualPrice, actualTaxPrice, unitActualCost, unitPurchaseCost, taxPrice;
  BillNumber balanceSupplier;
  std::string price, actualCost, purchaseCost, amount, taxAmount, contractNumber;
  BillNumber warehouse, unit, material;
  std::string qty;
  BillNumber storeType, storeStatus;
};

// A receipt, refund, transfer or zero-stock receipt bill, always sent inside an array.
struct BillLaid {
  BillNumber bizType;
  std::string bizDate, description;
  BillNumber paymentType, transactionType;
  std::string number;
  std::vector<BillEntry> entry;
  BillNumber storageOrgUnit, supplier, currency, creator;
};

std::string Encode(const BillUse& bill);
std::string Encode(const std::vector<BillLaid>& bills);

}  // namespace erp
