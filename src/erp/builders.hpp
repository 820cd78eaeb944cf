#pragma once
// The builders of the bill kinds: each reads its bill's rows, turns them into the ERP's JSON and
// sends it; the row id is the text of `id` in the first row (empty when no row was read).
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db_driver/engine.hpp"
#include "e/result.hpp"
#include "erp/bill_rows.hpp"
#include "erp/erp.hpp"
#include "erp/records.hpp"

namespace erp {

// What a bill sync works with: the database, the ERP client and the part-master push's other
// address ([server] EasUrlTem, none when empty).
struct SyncEnv {
  db_driver::Engine& engine;
  Erp& erp;
  std::string eas_url_tem;
};

struct Built {
  std::string row_id;
  e::Status error;
};

// Issue and quit bills (kinds 2, 3, 10), with their zero-stock receipts sent first as "006".
Built BigpartUse(const SyncEnv& env, const nlohmann::json& code, const std::string& sqlname,
                 const std::string& bill_type);
// Transfer issue bills (kind 7, and after a transfer receipt); marks its own issue row.
Built BigpartUseTransfer(const SyncEnv& env, const nlohmann::json& code, const std::string& sqlname,
                         const std::string& bill_type);
// Receipt, refund and transfer receipt bills (kinds 1, 4, 6); a transfer receipt ("008") is
// followed by its transfer issue ("009").
Built BigpartLaid(const SyncEnv& env, const nlohmann::json& code, const std::string& sqlname,
                  const std::string& bill_type);
// The part-master push (kind 5), only when statue is exactly "1".
e::Status CheckEASWebServiceParts(const SyncEnv& env, const std::string& statue, const std::string& sqlname,
                                  const std::string& id);

// The issue bill of the rows: head from row 0, one entry per row (department of row 0 on each).
BillUse IssueBill(const std::vector<TextRow>& rows);
// A receipt line made from an issue row (zero-stock receipts and transfer issues).
BillEntry ReceiptEntryOfIssueRow(const TextRow& row);
// The zero-stock receipts of an issue bill's rows: every row not exactly "0" taken, one receipt
// per run of the same supplier, numbered BillNumber-RK, -RK-1, -RK-2, ...
std::vector<BillLaid> ZeroStockReceipts(const std::vector<TextRow>& rows);

}  // namespace erp
