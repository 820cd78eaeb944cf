// Bill syncs of every kind against bill rows in the database, with a recording ERP client.
#include "erp/bill_sync.hpp"

#include <gtest/gtest.h>

#include "erp/erp_fixture.hpp"
#include "support/console_capture.hpp"

namespace {

using erp_test::ErpTest;
using Strings = std::vector<std::string>;

// A receipt line made from issue row k (zero-stock receipts, transfer issues).
std::string IssueRowEntry(int k, const std::string& supplier, const std::string& store_type = "",
                          const std::string& store_status = "") {
  // Expected values are a name followed by the row number, such as "Price3" for row 3, so a value
  // taken from the wrong column or row shows up in the comparison.
  const std::string n = std::to_string(k);
  // The bills are compared as text, so the order of the keys counts as well as their values. Names
  // do not match one to one: qty takes Amount, while amount takes SumPrice.
  return R"({"actualPrice":"Price)" + n + R"(","actualTaxPrice":"Price)" + n + R"(","unitActualCost":"SumPrice)" + n +
         R"(","unitPurchaseCost":"Price)" + n + R"(","taxPrice":"Price)" + n + R"(","balanceSupplier":{"number":")" +
         supplier + R"("},"price":"Price)" + n + R"(","actualCost":"SumPrice)" + n + R"(","purchaseCost":"SumPrice)" +
         n + R"(","amount":"SumPrice)" + n + R"(","taxAmount":"SumPrice)" + n +
         R"(","contractNumber":"ContractNumber)" + n + R"(","warehouse":{"number":"WareHouse)" + n +
         R"("},"unit":{"number":"MeteredUnit)" + n + R"("},"material":{"number":"MaterielNumber)" + n +
         R"("},"qty":"Amount)" + n + R"(","storeType":{"number":")" + store_type + R"("},"storeStatus":{"number":")" +
         store_status + R"("}})";
}

// A receipt line from receipt row k.
std::string LaidRowEntry(int k, const std::string& supplier) {
  const std::string n = std::to_string(k);
  // Unlike a line made from an issue row, each price and cost here has a value of its own name,
  // and qty comes from Qty. The store type and status stay empty.
  return R"({"actualPrice":"ActualPrice)" + n + R"(","actualTaxPrice":"ActualTaxPrice)" + n +
         R"(","unitActualCost":"UnitActualCost)" + n + R"(","unitPurchaseCost":"UnitPurchaseCost)" + n +
         R"(","taxPrice":"TaxPrice)" + n + R"(","balanceSupplier":{"number":")" + supplier + R"("},"price":"Price)" +
         n + R"(","actualCost":"ActualCost)" + n + R"(","purchaseCost":"PurchaseCost)" + n + R"(","amount":"Amount)" +
         n + R"(","taxAmount":"TaxAmount)" + n + R"(","contractNumber":"ContractNumber)" + n +
         R"(","warehouse":{"number":"Warehouse)" + n + R"("},"unit":{"number":"Unit)" + n +
         R"("},"material":{"number":"Material)" + n + R"("},"qty":"Qty)" + n +
         R"(","storeType":{"number":""},"storeStatus":{"number":""}})";
}

// A zero-stock receipt of an issue bill whose first row is row `first`.
std::string ZeroStockReceipt(const std::string& number, const std::string& entries, const std::string& supplier,
                             int first = 1) {
  const std::string n = std::to_string(first);
  // The date's name itself ends in 1, so row 9 gives "BizDate19", while the issue bill of the same
  // row carries "BizDate9". The types and the currency are fixed; the date, storage unit and
  // creator come from the first row, and the caller supplies number and supplier.
  return R"({"bizType":{"number":"110"},"bizDate":"BizDate1)" + n +
         R"(","description":"","paymentType":{"number":"004"},)"
         R"("transactionType":{"number":"001"},"number":")" +
         number + R"(","entry":[)" + entries + R"(],"storageOrgUnit":{"number":"SupplyStorageOrg)" + n +
         R"("},"supplier":{"number":")" + supplier + R"("},"currency":{"number":"BB01"},"creator":{"number":"Creator)" +
         n + R"("}})";
}

// A receipt (or refund, or transfer receipt) whose first row is row k.
std::string Receipt(int k, const std::string& entries, const std::string& supplier) {
  // The supplier is passed apart from k because it need not be row k's: a receipt of rows 1 and 3
  // has its header from row 1 and its supplier from row 3.
  const std::string n = std::to_string(k);
  return R"({"bizType":{"number":"BizType)" + n + R"("},"bizDate":"BizDate)" + n + R"(","description":"Description)" +
         n + R"(","paymentType":{"number":"PaymentType)" + n + R"("},"transactionType":{"number":"TransactionType)" +
         n + R"("},"number":"BillNumber)" + n + R"(","entry":[)" + entries +
         R"(],"storageOrgUnit":{"number":"StorageOrgUnit)" + n + R"("},"supplier":{"number":")" + supplier +
         R"("},"currency":{"number":"Currency)" + n + R"("},"creator":{"number":"Creator)" + n + R"("}})";
}

// The transfer issue of issue row k alone.
std::string TransferIssue(int k, const std::string& supplier) {
  const std::string n = std::to_string(k);
  // A mixture of the other two shapes: the header's types and description come from the row, as in
  // a receipt, while the currency is fixed and the date uses the name ending in 1, so row 7 gives
  // "BizDate17". Its line has store type G and status 1.
  return R"({"bizType":{"number":"BizTypeNumber)" + n + R"("},"bizDate":"BizDate1)" + n +
         R"(","description":"Description)" + n + R"(","paymentType":{"number":"PaymentType)" + n +
         R"("},"transactionType":{"number":"TransactionType)" + n + R"("},"number":"BillNumber)" + n +
         R"(","entry":[)" + IssueRowEntry(k, supplier, "G", "1") + R"(],"storageOrgUnit":{"number":"SupplyStorageOrg)" +
         n + R"("},"supplier":{"number":")" + supplier +
         R"("},"currency":{"number":"BB01"},"creator":{"number":"Creator)" + n + R"("}})";
}

// The department fills both masterDepartment and entryCostCenter. It is pasted in unchanged, so a
// caller must pass it already escaped for JSON.
std::string IssueEntry(int k, const std::string& department) {
  const std::string n = std::to_string(k);
  return R"({"materielNumber":"MaterielNumber)" + n + R"(","lot":"Lot)" + n + R"(","amount":"Amount)" + n +
         R"(","meteredUnit":"MeteredUnit)" + n + R"(","wareHouse":"WareHouse)" + n + R"(","location":"Location)" + n +
         R"(","picker":"Picker)" + n + R"(","entryRemark":"EntryRemark)" + n + R"(","masterDepartment":")" +
         department + R"(","entryCostCenter":")" + department + R"("})";
}

// The issue bill whose first row is row k, its department as written in the JSON.
std::string IssueBill(int k, const std::string& department, const std::string& entries) {
  const std::string n = std::to_string(k);
  // A single object with a head and its "entrys", where the other kinds of bill go out as an
  // array. The department also serves as the cost center.
  return R"({"head":{"billNumber":"BillNumber)" + n + R"(","bizDate":"BizDate)" + n +
         R"(","bizTypeNumber":"BizTypeNumber)" + n + R"(","transactionType":"TransactionType)" + n +
         R"(","department":")" + department + R"(","supplyStorageOrg":"SupplyStorageOrg)" + n +
         R"(","storageOrg":"StorageOrg)" + n + R"(","costCenter":")" + department + R"(","remark":"Remark)" + n +
         R"(","creator":"Creator)" + n + R"("},"entrys":[)" + entries + "]}";
}

// Adds header rows with known ids to the tables ErpTest provides. A test puts in detail rows with
// Rows, calls Sync, and then looks at what the recording client was sent and at the marks left in
// the database. A mark reads as id, sync flag and message, with "-" for no message: "11 1 -" is
// header 11, synchronised, with no failure text.
class BillSyncTest : public ErpTest {
 protected:
  void SetUp() override {
    ErpTest::SetUp();
    // The third value of a detail row names one of these ids: '21' belongs to the receipt, '11'
    // and '71' to issues. The two quits share a use form, so a sync by use form has to choose
    // between them.
    testdb::Run(schema_, {"INSERT INTO bigpartlaid (id) VALUES (21)", "INSERT INTO bigpartuse (id) VALUES (11), (71)",
                          "INSERT INTO bigpartrefund (id) VALUES (41)", "INSERT INTO bigparttransfer (id) VALUES (61)",
                          "INSERT INTO bigpartquit (id, useForm) VALUES (81, 'LY-9'), (82, 'LY-9')",
                          "INSERT INTO parts (id, name) VALUES (17, '挤奶杯'), (18, NULL)"});
  }
  e::Status Sync(std::int64_t kind, const nlohmann::json& code, const std::string& statue = "") {
    // The environment is built anew for each call, so a test may replace erp_ or url_tem_ between
    // two syncs.
    return erp::EASBillSync(erp::SyncEnv{.engine = *engine_, .erp = *erp_, .eas_url_tem = url_tem_}, kind, code,
                            statue);
  }
  // An empty status means success; it gets a text of its own so that an unexpected success is
  // readable in a failed comparison.
  static std::string Failure(const e::Status& s) { return s ? s->message : "(success)"; }
  // Left empty, the client's kept session is used; with an address, the part push logs in there
  // first.
  std::string url_tem_;
};

TEST_F(BillSyncTest, AnIssueBillSendsItsZeroStockReceiptsFirstSplitBySupplierRuns) {
  // Row 4 is no zero-stock line; the taken rows' suppliers are A, A, B, A.
  Rows(
      "(1,'LY-1','11','1','A','D<&>',NULL), (2,'LY-1','11','1','A','X',NULL), (3,'LY-1','11','1','B','X',NULL),"
      " (4,'LY-1','11','0','C','X',NULL), (5,'LY-1','11','1','A','X',NULL)");
  // Captures what the sync prints, and is read before the assertions so that their own output is
  // not mixed in.
  testsupport::ConsoleCapture console(false);
  const e::Status synced = Sync(2, "LY-1");
  const std::string out = console.Take().out;
  EXPECT_EQ(synced, std::nullopt);
  EXPECT_NE(out.find("++++++++++++++++ 2 LY-1\n"), std::string::npos);

  const auto bills = erp_->bills();
  ASSERT_EQ(erp_->types(), (Strings{"006", "100"}));
  // Lines are grouped by runs of the same supplier, not by supplier: A, A, B, A gives three
  // receipts, for rows 1 and 2, row 3, and row 5. The second and later ones get "-1", "-2" after
  // "-RK". They travel together in one array, each with its header from row 1.
  EXPECT_EQ(bills[0].json,
            "[" + ZeroStockReceipt("BillNumber1-RK", IssueRowEntry(1, "A") + "," + IssueRowEntry(2, "A"), "A") + "," +
                ZeroStockReceipt("BillNumber1-RK-1", IssueRowEntry(3, "B"), "B") + "," +
                ZeroStockReceipt("BillNumber1-RK-2", IssueRowEntry(5, "A"), "A") + "]");
  const std::string dep = R"(D\u003c\u0026\u003e)";
  EXPECT_EQ(bills[1].json, IssueBill(1, dep,
                                     IssueEntry(1, dep) + "," + IssueEntry(2, dep) + "," + IssueEntry(3, dep) + "," +
                                         IssueEntry(4, dep) + "," + IssueEntry(5, dep)));
  EXPECT_EQ(Marks("bigpartuse"), (Strings{"11 1 -", "71 0 -"}));
}

TEST_F(BillSyncTest, RefusedZeroStockReceiptsKeepTheIssueBillBackAndMarksStick) {
  Rows("(1,'LY-1','11','0','A','D',NULL), (2,'LY-1','11','1','A','D',NULL)");
  // Outcomes are used up in the order of the sends, and a send with none left succeeds. This one
  // refuses the receipt, so the next sync goes through without any reset.
  erp_->bill_outcomes = {std::string("零库存入库被拒")};
  EXPECT_EQ(Failure(Sync(2, "LY-1")), "零库存入库被拒");
  EXPECT_EQ(erp_->types(), Strings{"006"});
  EXPECT_EQ(Marks("bigpartuse"), (Strings{"11 0 零库存入库被拒", "71 0 -"}));

  // A success keeps the last failure's text; a later failure keeps the mark.
  EXPECT_EQ(Sync(2, "LY-1"), std::nullopt);
  EXPECT_EQ(Marks("bigpartuse"), (Strings{"11 1 零库存入库被拒", "71 0 -"}));
  // The first outcome is for the receipts, the second for the issue bill that follows them.
  erp_->bill_outcomes = {std::nullopt, std::string("领用单被拒")};
  EXPECT_EQ(Failure(Sync(2, "LY-1")), "领用单被拒");
  EXPECT_EQ(Marks("bigpartuse"), (Strings{"11 1 领用单被拒", "71 0 -"}));
}

TEST_F(BillSyncTest, AReceiptLeavesOutItsZeroStockRows) {
  Rows("(1,'RK-1','21','0','A',NULL,NULL), (2,'RK-1','21','1','B',NULL,NULL), (3,'RK-1','21','0','C',NULL,NULL)");
  EXPECT_EQ(Sync(1, "RK-1"), std::nullopt);
  ASSERT_EQ(erp_->types(), Strings{"006"});
  // Row 2 is flagged 1 and left out. The header is that of row 1, but its supplier is C, from the
  // last line kept.
  EXPECT_EQ(erp_->bills()[0].json, "[" + Receipt(1, LaidRowEntry(1, "A") + "," + LaidRowEntry(3, "C"), "C") + "]");
  EXPECT_EQ(Marks("bigpartlaid"), Strings{"21 1 -"});
}

TEST_F(BillSyncTest, AReceiptOfZeroStockRowsOnlySendsNothingAndIsMarked) {
  Rows("(1,'RK-1','21','1','A',NULL,NULL), (2,'RK-1','21','1','B',NULL,NULL)");
  // With each row left out there is no bill to send, which counts as success, so the header is
  // still marked.
  EXPECT_EQ(Sync(1, "RK-1"), std::nullopt);
  EXPECT_EQ(erp_->types(), Strings{});
  EXPECT_EQ(Marks("bigpartlaid"), Strings{"21 1 -"});
}

// Each kind: its statement, ERP bill types and marked rows.
TEST_F(BillSyncTest, EveryKindSendsItsBillAndMarksItsTable) {
  Rows(
      "(1,'RK-1','21','0','A',NULL,NULL), (2,'TH-1','41','0','A',NULL,NULL), (3,'DB-1','61','0','A',NULL,'DC-1'),"
      " (7,'DC-1','71','0','S7',NULL,NULL), (8,'TK-81','81','0','A',NULL,NULL), (9,'LY-1','11','0','A',NULL,NULL)");
  // The code is JSON because its type depends on the kind: kind 10 takes the header's id as a
  // number, the others here a bill number or use form as text.
  struct Case {
    std::int64_t kind;
    nlohmann::json code;
    Strings types;
    std::string table;
    Strings marks;
  };
  // The transfer case has to stay last. The check after the loop reads the mark it leaves on 71,
  // and the reset before a further case would clear it.
  const std::vector<Case> cases = {
      {1, "RK-1", {"006"}, "bigpartlaid", {"21 1 -"}},
      {2, "LY-1", {"100"}, "bigpartuse", {"11 1 -", "71 0 -"}},
      {4, "TH-1", {"006"}, "bigpartrefund", {"41 1 -"}},
      {7, "DC-1", {"009"}, "bigpartuse", {"11 0 -", "71 1 -"}},
      {10, 81, {"100"}, "bigpartquit", {"81 1 -", "82 0 -"}},
      {3, "LY-9", {"100"}, "bigpartquit", {"81 1 -", "82 0 -"}},  // the first unsynchronised quit of the use form
      {6, "DB-1", {"008", "009"}, "bigparttransfer", {"61 1 -"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Cases share headers, so each starts with the flags cleared. Kinds 10 and 3 both mark quit
    // 81; without the reset the second would find it already synchronised.
    testdb::Run(schema_, {"UPDATE bigpartlaid SET issync = 0", "UPDATE bigpartuse SET issync = 0",
                          "UPDATE bigpartrefund SET issync = 0", "UPDATE bigparttransfer SET issync = 0",
                          "UPDATE bigpartquit SET issync = 0"});
    // A new client holds just this case's bills.
    erp_ = std::make_shared<erp_test::RecordingErp>();
    EXPECT_EQ(Sync(c.kind, c.code), std::nullopt);
    EXPECT_EQ(erp_->types(), c.types);
    EXPECT_EQ(Marks(c.table), c.marks);
  }
  // The transfer receipt's follow-up marked its transfer issue.
  EXPECT_EQ(Marks("bigpartuse"), (Strings{"11 0 -", "71 1 -"}));
}

// Each kind's bills, to the byte, from one row of its own.
TEST_F(BillSyncTest, EveryKindsBillsToTheByte) {
  // Rows 8 and 9 are flagged as zero stock here, so the quit and the issue each send a receipt
  // before their own bill.
  Rows(
      "(1,'RK-1','21','0','A',NULL,NULL), (2,'TH-1','41','0','B',NULL,NULL), (3,'DB-1','61','0','C',NULL,'DC-1'),"
      " (7,'DC-1','71','0','S7','D7',NULL), (8,'TK-81','81','1','E','D8',NULL), (9,'LY-1','11','1','F','D9',NULL)");
  struct Case {
    std::int64_t kind;
    nlohmann::json code;
    std::vector<std::pair<std::string, std::string>> bills;  // bill type, JSON
  };
  const std::vector<Case> cases = {
      {1, "RK-1", {{"006", "[" + Receipt(1, LaidRowEntry(1, "A"), "A") + "]"}}},
      {4, "TH-1", {{"006", "[" + Receipt(2, LaidRowEntry(2, "B"), "B") + "]"}}},
      {6,
       "DB-1",
       {{"008", "[" + Receipt(3, LaidRowEntry(3, "C"), "C") + "]"}, {"009", "[" + TransferIssue(7, "S7") + "]"}}},
      {7, "DC-1", {{"009", "[" + TransferIssue(7, "S7") + "]"}}},
      {2,
       "LY-1",
       {{"006", "[" + ZeroStockReceipt("BillNumber9-RK", IssueRowEntry(9, "F"), "F", 9) + "]"},
        {"100", IssueBill(9, "D9", IssueEntry(9, "D9"))}}},
      {10,
       81,
       {{"006", "[" + ZeroStockReceipt("BillNumber8-RK", IssueRowEntry(8, "E"), "E", 8) + "]"},
        {"100", IssueBill(8, "D8", IssueEntry(8, "D8"))}}},
  };
  // The marks are not cleared between these cases. Kind 6 has already marked issue 71 through its
  // follow-up when kind 7 sends DC-1 again, so a set mark does not hold back a sync that names its
  // bill.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    erp_ = std::make_shared<erp_test::RecordingErp>();
    EXPECT_EQ(Sync(c.kind, c.code), std::nullopt);
    std::vector<std::pair<std::string, std::string>> sent;
    for (const auto& b : erp_->bills()) sent.emplace_back(b.bill_type, b.json);
    EXPECT_EQ(sent, c.bills);
  }
}

TEST_F(BillSyncTest, ATransferReceiptIsFollowedByItsTransferIssue) {
  // The last value of row 3 names the transfer issue to send next. Row 7 is flagged as zero stock,
  // but for a transfer issue the flag changes nothing: its line is sent and no zero-stock receipt
  // precedes it.
  Rows("(3,'DB-1','61','0','A',NULL,'DC-1'), (7,'DC-1','71','1','S7',NULL,NULL)");
  erp_->bill_outcomes = {std::nullopt, std::string("调拨出库被拒")};
  // The caller is told of success although the follow-up is refused.
  EXPECT_EQ(Sync(6, "DB-1"), std::nullopt);
  const auto bills = erp_->bills();
  ASSERT_EQ(erp_->types(), (Strings{"008", "009"}));
  EXPECT_EQ(bills[1].json, "[" + TransferIssue(7, "S7") + "]");
  // The transfer is marked whatever its issue's outcome; the refused issue keeps its row as it was.
  EXPECT_EQ(Marks("bigparttransfer"), Strings{"61 1 -"});
  EXPECT_EQ(Marks("bigpartuse"), (Strings{"11 0 -", "71 0 -"}));
}

TEST_F(BillSyncTest, AQuitWithoutAnOpenQuitUsesTheUseFormAndFindsNoRow) {
  Rows("(8,'TK-81','81','0','A',NULL,NULL)");
  // With both quits of LY-9 marked, none is open, so the sync falls back to the use form itself,
  // for which there is no detail row.
  testdb::Run(schema_, {"UPDATE bigpartquit SET issync = 1"});
  EXPECT_EQ(Failure(Sync(3, "LY-9")), "查询结果为空");
  EXPECT_EQ(erp_->types(), Strings{});
  // Nothing is written on the quits: the failure is returned and logged, but leaves no message on
  // either.
  EXPECT_EQ(Marks("bigpartquit"), (Strings{"81 1 -", "82 1 -"}));
  EXPECT_NE(Log().find("BigpartUse select len is 0 0]"), std::string::npos) << Log();
  EXPECT_NE(Log().find("[EASBillSync err 查询结果为空]"), std::string::npos) << Log();
}

TEST_F(BillSyncTest, ThePartMasterPush) {
  // Each case sets the address, the statue argument and the login's reply, and expects the parts
  // pushed, the addresses logged in to and the marks. A pushed part is recorded with the session
  // id it was sent under.
  struct Case {
    std::string url_tem, statue;
    erp::Login login;
    Strings parts, logins, marks;
  };
  const std::string tem = "http://127.0.0.1:9/eas";
  // Without an address nothing logs in and session-0001 is used; with one, the login's own id is.
  // With statue "0" nothing is pushed, yet the part is marked. The last two cases fail in
  // different ways, by a reported error and by the id "abc" without one, and both end in the same
  // message on part 17.
  const std::vector<Case> cases = {
      {"", "1", {}, {"session-0001  M17,挤奶杯,01,A<1>&,个,K"}, {}, {"17 1 -", "18 0 -"}},
      {"", "0", {}, {}, {}, {"17 1 -", "18 0 -"}},
      {tem,
       "1",
       {"login-0002", std::nullopt},
       {"login-0002 " + tem + " M17,挤奶杯,01,A<1>&,个,K"},
       {tem},
       {"17 1 -", "18 0 -"}},
      {tem, "1", {"", std::string("refused")}, {}, {tem}, {"17 0 eas登录失败", "18 0 -"}},
      {tem, "1", {"abc", std::nullopt}, {}, {tem}, {"17 0 eas登录失败", "18 0 -"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url_tem + " " + c.statue + " " + c.login.session_id);
    // The message is cleared along with the flag, because a later success would leave an old one
    // standing.
    testdb::Run(schema_, {"UPDATE parts SET issync = 0, msg = NULL"});
    erp_ = std::make_shared<erp_test::RecordingErp>();
    erp_->login = c.login;
    url_tem_ = c.url_tem;
    (void)Sync(5, "17", c.statue);  // the outcome shows in the marks
    EXPECT_EQ(erp_->parts(), c.parts);
    EXPECT_EQ(erp_->logins(), c.logins);
    EXPECT_EQ(Marks("parts"), c.marks);
  }
  // A part whose statement gives no row records that on its own row.
  url_tem_.clear();
  EXPECT_EQ(Failure(Sync(5, "18", "1")), "查询结果为空");
  // Part 17 still has the message of the loop's last case, as no reset comes between; the failure
  // of 18 touches its own row alone.
  EXPECT_EQ(Marks("parts"), (Strings{"17 0 eas登录失败", "18 0 查询结果为空"}));
  EXPECT_NE(Log().find("CheckEASWebServiceParts select len is 0 0]"), std::string::npos) << Log();
}

TEST_F(BillSyncTest, AnUnusableKeeperSessionFailsTheSync) {
  Rows("(9,'LY-1','11','0','A',NULL,NULL)");
  // One reply is an error text, the other an id that is not accepted. Both are turned into the
  // same login failure, for a bill as for a part, and the text of the reply does not reach the
  // marks.
  for (const std::string reply : {"error: 登录超时", "abc"}) {
    erp_->session_reply = reply;
    EXPECT_EQ(Failure(Sync(2, "LY-1")), "eas登录失败");
    EXPECT_EQ(Failure(Sync(5, "17", "1")), "eas登录失败");
  }
  EXPECT_EQ(erp_->types(), Strings{});
  EXPECT_EQ(Marks("bigpartuse"), (Strings{"11 0 eas登录失败", "71 0 -"}));
  EXPECT_EQ(Marks("parts"), (Strings{"17 0 eas登录失败", "18 0 -"}));
}

TEST_F(BillSyncTest, UnknownKindsTouchNothing) {
  Rows("(9,'LY-1','11','0','A',NULL,NULL)");
  // 8 and 9 lie in the gap between the kinds handled, 7 and 10; the others are outside the range.
  // They are refused before anything is written, so not even a message is left on the header.
  for (std::int64_t kind : {0, 8, 9, 11, -2}) EXPECT_EQ(Failure(Sync(kind, "LY-1")), "未知处理类型") << kind;
  EXPECT_EQ(erp_->types(), Strings{});
  EXPECT_EQ(Marks("bigpartuse"), (Strings{"11 0 -", "71 0 -"}));
}

TEST_F(BillSyncTest, AFailureCaughtInsideIsReportedAsAnError) {
  Rows("(9,'LY-1','11','0','A',NULL,NULL)");
  // Makes the client throw instead of returning a refusal. The exception must not leave the sync:
  // its text comes back as an ordinary failure and is logged.
  erp_->throw_on_bill = true;
  EXPECT_EQ(Failure(Sync(2, "LY-1")), "client broke");
  EXPECT_NE(Log().find("[EASBillSync recover err : client broke]"), std::string::npos) << Log();
}

}  // namespace
