/*
 * Turns query rows into one issue bill, its head from the first row and one entry per row, built
 * with the head's department; no rows give an empty bill.
 */
#include "erp/bill_fields.hpp"
#include "erp/builders.hpp"

namespace erp {

BillUse IssueBill(const std::vector<TextRow>& rows) {
  BillUse bill;
  if (rows.empty()) return bill;
  bill.head = IssueHead(rows.front());
  for (const auto& row : rows) bill.entrys.push_back(IssueEntry(row, bill.head.department));
  return bill;
}

}  // namespace erp
