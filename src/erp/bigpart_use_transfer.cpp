/*
 * Builds the transfer issue as a single receipt-record bill, its head taken from the first row and
 * one line from each row, and pairs that builder with the step that marks the issue row.
 */
#include "erp/bill_fields.hpp"
#include "erp/builders.hpp"
#include "erp/mark_row.hpp"

namespace erp {
namespace {

// The first row is read unchecked, so rows must not be empty.
std::vector<Outgoing> TransferIssue(const std::vector<TextRow>& rows, const std::string& bill_type) {
  BillLaid bill = LaidHead(rows.front(), LaidForm::kTransferIssue);
  for (const auto& row : rows) bill.entry.push_back(LaidEntry(row, LaidForm::kTransferIssue));
  return {{bill_type, Encode(std::vector<BillLaid>{std::move(bill)})}};
}

// The transfer issue marks its own issue row.
e::Status MarkIssueRow(const SyncEnv& env, const std::vector<TextRow>&, const std::string& row_id, const std::string&) {
  // Without a row id there is nothing to mark, which counts as success.
  if (row_id.empty()) return std::nullopt;
  return MarkSynced(env.engine, "bigpartuse", row_id);
}

constexpr BillShape kTransferIssues{&kUseTexts, TransferIssue, MarkIssueRow};

}  // namespace

const BillShape& TransferIssues() { return kTransferIssues; }

}  // namespace erp
