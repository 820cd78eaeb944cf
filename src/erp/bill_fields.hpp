#pragma once
// The field tables of the bills: which column of a bill's rows goes to which field of its record.
#include <vector>

#include "erp/bill_rows.hpp"
#include "erp/records.hpp"

namespace erp {

// The bills made of receipt records (BillLaid), each with a column of its own in the tables.
enum class LaidForm {
  kReceipt,        // receipt, refund and transfer receipt, from their receipt rows
  kTransferIssue,  // transfer issue, from its issue rows
  kZeroStock,      // zero-stock receipt, from the issue rows of its issue bill
};

// The head of the form's bill from its first row; the fields that the table leaves empty (the
// receipts' supplier and the zero-stock receipts' number) are the caller's.
BillLaid LaidHead(const TextRow& first, LaidForm form);
// One line of the form's bill from its row.
BillEntry LaidEntry(const TextRow& row, LaidForm form);

// The issue bill's head from its first row, and one line from each row; every line carries the
// department of the first row.
BillUseHead IssueHead(const TextRow& first);
BillUseEntrys IssueEntry(const TextRow& row, const std::string& department);

}  // namespace erp
