#include <algorithm>

#include "erp/builders.hpp"

namespace erp {
namespace {

constexpr const char* kZeroStockType = "006";

bool HasZeroStockRow(const std::vector<TextRow>& rows) {
  return std::any_of(rows.begin(), rows.end(), [](const TextRow& r) { return Col(r, "isZeroStock") == "1"; });
}

// The zero-stock receipts first, when a row asks for them, then the issue bill.
std::vector<Outgoing> IssueWithZeroStock(const std::vector<TextRow>& rows, const std::string& bill_type) {
  std::vector<Outgoing> bills;
  if (HasZeroStockRow(rows)) bills.push_back({kZeroStockType, Encode(ZeroStockReceipts(rows))});
  bills.push_back({bill_type, Encode(IssueBill(rows))});
  return bills;
}

constexpr BillShape kIssues{&kUseTexts, IssueWithZeroStock, nullptr};

}  // namespace

const BillShape& Issues() { return kIssues; }

}  // namespace erp
