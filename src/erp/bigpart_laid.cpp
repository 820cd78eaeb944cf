#include "erp/bill_fields.hpp"
#include "erp/builders.hpp"

namespace erp {
namespace {

constexpr const char* kTransferReceiptType = "008";
constexpr const char* kTransferIssueType = "009";
constexpr const char* kTransferIssueStatement = "syncEASPpartuse";

// The receipt of the rows: head from row 0, the rows not exactly "1" as entries, the supplier of
// the last of them; none without an entry.
std::vector<Outgoing> Receipt(const std::vector<TextRow>& rows, const std::string& bill_type) {
  BillLaid bill = LaidHead(rows.front(), LaidForm::kReceipt);
  for (const auto& row : rows) {
    if (Col(row, "isZeroStock") == "1") continue;
    bill.entry.push_back(LaidEntry(row, LaidForm::kReceipt));
    bill.supplier.number = Col(row, "BalanceSupplier");
  }
  if (bill.entry.empty()) return {};
  return {{bill_type, Encode(std::vector<BillLaid>{std::move(bill)})}};
}

// A transfer receipt is followed by its transfer issue, whose outcome is its own.
e::Status TransferIssueOfReceipt(const SyncEnv& env, const std::vector<TextRow>& rows, const std::string&,
                                 const std::string& bill_type) {
  if (bill_type == kTransferReceiptType)
    (void)SyncRows(env, Col(rows.front(), "useCode"), kTransferIssueStatement, kTransferIssueType, TransferIssues());
  return std::nullopt;
}

constexpr BillShape kReceipts{&kLaidTexts, Receipt, TransferIssueOfReceipt};

}  // namespace

const BillShape& Receipts() { return kReceipts; }

}  // namespace erp
