#pragma once
// Bill rows and marked tables in the data API fixture's schema, and a recording ERP client that
// keeps every bill and part record it was given and answers scripted outcomes.
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "data_api/data_api_fixture.hpp"
#include "db/after_commit.hpp"
#include "erp/eas_sync.hpp"
#include "erp/erp.hpp"

namespace erp_test {

class RecordingErp : public erp::Erp {
 public:
  struct Bill {
    std::string bill_type, json;
  };

  std::string RequestSession() override {
    std::lock_guard lock(mu_);
    ++session_requests_;
    return session_reply;
  }
  erp::Login LoginAt(const std::string& url) override {
    std::lock_guard lock(mu_);
    logins_.push_back(url);
    return login;
  }
  erp::Outcome InsertParts(const std::string& session_id, const erp::Parts& p, const std::string& url) override {
    std::lock_guard lock(mu_);
    parts_.push_back(session_id + " " + url + " " + p.materialNumber + "," + p.materialName + "," + p.materialGroup +
                     "," + p.model + "," + p.baseUnit + "," + p.kaClass);
    return parts_outcome;
  }
  erp::Outcome InsertPartsuselaid(const std::string& session_id, const std::string& json,
                                  const std::string& bill_type) override {
    std::lock_guard lock(mu_);
    if (throw_on_bill) throw std::runtime_error("client broke");
    if (session_id != session_reply) return "wrong session " + session_id;
    bills_.push_back({bill_type, json});
    if (bill_outcomes.empty()) return std::nullopt;
    auto next = bill_outcomes.front();
    bill_outcomes.pop_front();
    return next;
  }

  std::vector<Bill> bills() {
    std::lock_guard lock(mu_);
    return bills_;
  }
  std::vector<std::string> types() {
    std::vector<std::string> out;
    for (const auto& b : bills()) out.push_back(b.bill_type);
    return out;
  }
  std::vector<std::string> parts() {
    std::lock_guard lock(mu_);
    return parts_;
  }
  std::vector<std::string> logins() {
    std::lock_guard lock(mu_);
    return logins_;
  }

  // Set before a sync runs.
  std::string session_reply = "session-0001";
  erp::Login login{"login-0002", std::nullopt};
  std::deque<erp::Outcome> bill_outcomes;  // the next bills' answers; success when none is left
  erp::Outcome parts_outcome;
  bool throw_on_bill = false;

 private:
  std::mutex mu_;
  int session_requests_ = 0;
  std::vector<Bill> bills_;
  std::vector<std::string> parts_;
  std::vector<std::string> logins_;
};

// Every column a builder reads comes out as its name followed by the row's seq, so that a value
// taken from the wrong row or column shows in the JSON.
inline std::string RowsStatement(const std::vector<std::string>& columns, const std::string& where) {
  std::string sql = "SELECT id, isZeroStock, BalanceSupplier, Department, useCode";
  for (const auto& c : columns) sql += ", CONCAT(''" + c + "'', seq) AS " + c;
  return sql + " FROM bill_rows WHERE " + where + " ORDER BY seq";
}

inline std::vector<std::string> ErpSchema() {
  const std::vector<std::string> use = {
      "BillNumber",  "BizDate",  "BizDate1",       "BizTypeNumber", "TransactionType", "SupplyStorageOrg",
      "StorageOrg",  "Remark",   "Creator",        "PaymentType",   "Description",     "Amount",
      "EntryRemark", "Lot",      "MaterielNumber", "MeteredUnit",   "Picker",          "WareHouse",
      "Location",    "SumPrice", "Price",          "ContractNumber"};
  const std::vector<std::string> laid = {
      "BillNumber",       "BizType",        "BizDate",   "Description", "PaymentType",    "TransactionType",
      "StorageOrgUnit",   "Currency",       "Creator",   "ActualPrice", "ActualTaxPrice", "UnitActualCost",
      "UnitPurchaseCost", "TaxPrice",       "Price",     "ActualCost",  "PurchaseCost",   "Amount",
      "TaxAmount",        "ContractNumber", "Warehouse", "Unit",        "Material",       "Qty"};
  std::vector<std::string> s;
  for (const char* t : {"bigpartlaid", "bigpartuse", "bigpartrefund", "bigparttransfer"})
    s.push_back(std::string("CREATE TABLE ") + t +
                " (id INT PRIMARY KEY, issync TINYINT NOT NULL DEFAULT 0, msg VARCHAR(500))");
  s.push_back(
      "CREATE TABLE parts (id INT PRIMARY KEY, name VARCHAR(50), issync TINYINT NOT NULL DEFAULT 0, msg VARCHAR(500))");
  s.push_back(
      "CREATE TABLE bigpartquit (id INT PRIMARY KEY, useForm VARCHAR(50), issync TINYINT NOT NULL DEFAULT 0, msg "
      "VARCHAR(500))");
  s.push_back(
      "CREATE TABLE bill_rows (seq INT PRIMARY KEY, code VARCHAR(50), id VARCHAR(20), isZeroStock VARCHAR(2),"
      " BalanceSupplier VARCHAR(20), Department VARCHAR(20), useCode VARCHAR(50))");
  s.push_back(
      "INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES"
      " ('syncEASPpartlaid', '" +
      RowsStatement(laid, "code = ?") +
      "', 'code', 0),"
      " ('syncEASPpartrefund', '" +
      RowsStatement(laid, "code = ?") +
      "', 'code', 0),"
      " ('syncEASPpartuse', '" +
      RowsStatement(use, "code = ?") +
      "', 'code', 0),"
      " ('syncEASPpartquit', '" +
      RowsStatement(use, "code = CONCAT(''TK-'', ?)") +
      "', 'id', 0),"
      " ('syncEASParts', 'SELECT CONCAT(''M'', id) AS materialNumber, name AS materialName,"
      " ''01'' AS materialGroup, ''A<1>&'' AS model, ''个'' AS baseUnit, ''K'' AS kaClass FROM parts WHERE id = ? AND "
      "name IS NOT NULL',"
      " 'id', 0)");
  return s;
}

// The data API fixture with the ERP tables and the recording client handed to EasSync.
class ErpTest : public data_api_test::DataApiTest {
 protected:
  void SetUp() override {
    DataApiTest::SetUp();
    testdb::Run(schema_, ErpSchema());
    Lend(erp_);
  }
  void TearDown() override {
    after_commit_.Drain();
    erp_client_.reset();
    DataApiTest::TearDown();
  }

  // Hands EasSync this client instead (none: no client at all).
  void Lend(std::shared_ptr<erp::Erp> client) { erp_client_ = std::move(client); }

  // Bill rows: seq, code, id, isZeroStock, supplier, department, useCode.
  void Rows(const std::string& values) { testdb::Run(schema_, {"INSERT INTO bill_rows VALUES " + values}); }
  // One issue bill (id 11) with one line, and part 17.
  void OneIssueAndOnePart() {
    testdb::Run(schema_,
                {"INSERT INTO bigpartuse (id) VALUES (11)", "INSERT INTO parts (id, name) VALUES (17, '挤奶杯')"});
    Rows("(1,'LY-1','11','0','A','D',NULL)");
  }
  // "id issync msg" of every row of the table.
  std::vector<std::string> Marks(const std::string& table) {
    return Column("SELECT CONCAT_WS(' ', id, issync, IFNULL(msg, '-')) FROM " + table + " ORDER BY id");
  }

  std::shared_ptr<RecordingErp> erp_ = std::make_shared<RecordingErp>();
};

}  // namespace erp_test
