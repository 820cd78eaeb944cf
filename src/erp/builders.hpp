#pragma once
// The bill kinds: one skeleton reads a bill's rows, turns them into the ERP's JSON as the kind's
// shape says and sends it; the row id is the text of `id` in the first row (empty when no row
// was read).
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

// One bill to send: its ERP bill type and its JSON.
struct Outgoing {
  std::string bill_type;
  std::string json;
};

// How the rows of a bill kind become the bills it sends, and what follows once they went out.
struct BillShape {
  const RowTexts* texts;
  // The bills of the rows (at least one), in sending order; none: nothing is sent.
  std::vector<Outgoing> (*bills)(const std::vector<TextRow>& rows, const std::string& bill_type);
  // Once every bill went out (null: nothing follows); the error it gives is the sync's.
  e::Status (*after)(const SyncEnv& env, const std::vector<TextRow>& rows, const std::string& row_id,
                     const std::string& bill_type);
};

// The rows of the statement for the code, their bills, one session for them all, each bill sent
// in turn (the first refusal ends the sync), then the shape's follow-up.
Built SyncRows(const SyncEnv& env, const nlohmann::json& code, const std::string& sqlname, const std::string& bill_type,
               const BillShape& shape);

// Issue and quit bills (kinds 2, 3, 10), with their zero-stock receipts sent first as "006".
const BillShape& Issues();
// Transfer issue bills (kind 7, and after a transfer receipt); marks its own issue row.
const BillShape& TransferIssues();
// Receipt, refund and transfer receipt bills (kinds 1, 4, 6); a transfer receipt ("008") is
// followed by its transfer issue ("009").
const BillShape& Receipts();
// The part-master push (kind 5), only when statue is exactly "1".
e::Status CheckEASWebServiceParts(const SyncEnv& env, const std::string& statue, const std::string& sqlname,
                                  const std::string& id);

// The issue bill of the rows: head from row 0, one entry per row (department of row 0 on each).
BillUse IssueBill(const std::vector<TextRow>& rows);
// The zero-stock receipts of an issue bill's rows: every row not exactly "0" taken, one receipt
// per run of the same supplier, numbered BillNumber-RK, -RK-1, -RK-2, ...
std::vector<BillLaid> ZeroStockReceipts(const std::vector<TextRow>& rows);

}  // namespace erp
