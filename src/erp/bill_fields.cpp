/*
 * Turns text rows into bill records by walking constant tables that pair each record field with
 * its source. The receipt-record bills share two tables, one for heads and one for lines, in which
 * the form picks one of three sources per field. The issue bill has a single table whose entries
 * belong either to the head or to a line. Values stay text throughout, and a column absent from
 * the row gives an empty field, so a misspelt column name raises no error.
 */
#include "erp/bill_fields.hpp"

#include <array>
#include <cstddef>

namespace erp {
namespace {

// Where a field takes its text: a column of the row, a text of its own, or nothing (left empty).
struct From {
  constexpr From(const char* column) : text(column) {}  // implicit: the tables name columns as they are
  const char* text;
  bool fixed = false;
};

// Marks the text as the value itself, so Fixed("110") writes 110 where a plain "110" would be
// looked up as a column.
constexpr From Fixed(const char* text) {
  From from(text);
  from.fixed = true;
  return from;
}

// A null text is the sign for "leave this field alone".
constexpr From kLeft{nullptr};

using Sources = std::array<From, 3>;  // by LaidForm

// A text or master-data field of the record, and where it comes from in each form.
template <class Record>
struct Field {
  // The two constructors let a table name either kind of field; each sets one member pointer and
  // leaves the other null, which Filled relies on to choose its target.
  constexpr Field(std::string Record::*field, Sources sources) : text(field), from(sources) {}
  constexpr Field(BillNumber Record::*field, Sources sources) : code(field), from(sources) {}
  std::string Record::*text = nullptr;
  BillNumber Record::*code = nullptr;
  Sources from;
};

// The table is taken by reference to an array so that its length is deduced and a new table line
// needs no other change.
template <class Record, std::size_t N>
Record Filled(const Field<Record> (&fields)[N], LaidForm form, const TextRow& row) {
  Record record;
  for (const auto& field : fields) {
    // The form's numeric value is the index, so the order of LaidForm must match the order of
    // sources in the tables. For bizType, kZeroStock is 2 and picks the fixed 110, while kReceipt
    // is 0 and picks the column BizType.
    const From& from = field.from[static_cast<std::size_t>(form)];
    if (!from.text) continue;
    // A master-data field receives only its number.
    std::string& to = field.text ? record.*field.text : (record.*field.code).number;
    to = from.fixed ? std::string(from.text) : Col(row, from.text);
  }
  return record;
}

// Columns: receipt, transfer issue, zero-stock receipt (LaidForm).
constexpr Field<BillLaid> kLaidHead[] = {
    {&BillLaid::bizType, {"BizType", "BizTypeNumber", Fixed("110")}},
    {&BillLaid::bizDate, {"BizDate", "BizDate1", "BizDate1"}},
    {&BillLaid::description, {"Description", "Description", kLeft}},
    {&BillLaid::paymentType, {"PaymentType", "PaymentType", Fixed("004")}},
    {&BillLaid::transactionType, {"TransactionType", "TransactionType", Fixed("001")}},
    {&BillLaid::number, {"BillNumber", "BillNumber", kLeft}},
    {&BillLaid::storageOrgUnit, {"StorageOrgUnit", "SupplyStorageOrg", "SupplyStorageOrg"}},
    {&BillLaid::supplier, {kLeft, "BalanceSupplier", kLeft}},
    {&BillLaid::currency, {"Currency", Fixed("BB01"), Fixed("BB01")}},
    {&BillLaid::creator, {"Creator", "Creator", "Creator"}},
};

// Issue rows use the column Amount for the quantity and SumPrice for the money, whereas receipt
// rows use Qty and Amount. An issue row with Amount 3 and SumPrice 15 gives qty 3 and amount 15.
constexpr Field<BillEntry> kLaidEntry[] = {
    {&BillEntry::actualPrice, {"ActualPrice", "Price", "Price"}},
    {&BillEntry::actualTaxPrice, {"ActualTaxPrice", "Price", "Price"}},
    {&BillEntry::unitActualCost, {"UnitActualCost", "SumPrice", "SumPrice"}},
    {&BillEntry::unitPurchaseCost, {"UnitPurchaseCost", "Price", "Price"}},
    {&BillEntry::taxPrice, {"TaxPrice", "Price", "Price"}},
    {&BillEntry::balanceSupplier, {"BalanceSupplier", "BalanceSupplier", "BalanceSupplier"}},
    {&BillEntry::price, {"Price", "Price", "Price"}},
    {&BillEntry::actualCost, {"ActualCost", "SumPrice", "SumPrice"}},
    {&BillEntry::purchaseCost, {"PurchaseCost", "SumPrice", "SumPrice"}},
    {&BillEntry::amount, {"Amount", "SumPrice", "SumPrice"}},
    {&BillEntry::taxAmount, {"TaxAmount", "SumPrice", "SumPrice"}},
    {&BillEntry::contractNumber, {"ContractNumber", "ContractNumber", "ContractNumber"}},
    {&BillEntry::warehouse, {"Warehouse", "WareHouse", "WareHouse"}},
    {&BillEntry::unit, {"Unit", "MeteredUnit", "MeteredUnit"}},
    {&BillEntry::material, {"Material", "MaterielNumber", "MaterielNumber"}},
    {&BillEntry::qty, {"Qty", "Amount", "Amount"}},
    {&BillEntry::storeType, {kLeft, Fixed("G"), kLeft}},
    {&BillEntry::storeStatus, {kLeft, Fixed("1"), kLeft}},
};

// The issue bill's fields: of its head, from the first row, or of each line, from its row.
struct IssueField {
  // Exactly one of head and entry is set, and the null one makes the other bill part's loop pass
  // over the field.
  constexpr IssueField(std::string BillUseHead::*field, const char* from) : head(field), column(from) {}
  constexpr IssueField(std::string BillUseEntrys::*field, const char* from) : entry(field), column(from) {}
  std::string BillUseHead::*head = nullptr;
  std::string BillUseEntrys::*entry = nullptr;
  const char* column;
};

// The column Department is listed twice on purpose of the head, filling both department and
// costCenter.
constexpr IssueField kIssueFields[] = {
    {&BillUseHead::billNumber, "BillNumber"},
    {&BillUseHead::bizDate, "BizDate"},
    {&BillUseHead::bizTypeNumber, "BizTypeNumber"},
    {&BillUseHead::transactionType, "TransactionType"},
    {&BillUseHead::department, "Department"},
    {&BillUseHead::supplyStorageOrg, "SupplyStorageOrg"},
    {&BillUseHead::storageOrg, "StorageOrg"},
    {&BillUseHead::costCenter, "Department"},
    {&BillUseHead::remark, "Remark"},
    {&BillUseHead::creator, "Creator"},
    {&BillUseEntrys::materielNumber, "MaterielNumber"},
    {&BillUseEntrys::lot, "Lot"},
    {&BillUseEntrys::amount, "Amount"},
    {&BillUseEntrys::meteredUnit, "MeteredUnit"},
    {&BillUseEntrys::wareHouse, "WareHouse"},
    {&BillUseEntrys::location, "Location"},
    {&BillUseEntrys::picker, "Picker"},
    {&BillUseEntrys::entryRemark, "EntryRemark"},
};

}  // namespace

BillLaid LaidHead(const TextRow& first, LaidForm form) { return Filled(kLaidHead, form, first); }

BillEntry LaidEntry(const TextRow& row, LaidForm form) { return Filled(kLaidEntry, form, row); }

BillUseHead IssueHead(const TextRow& first) {
  BillUseHead head;
  for (const auto& field : kIssueFields)
    if (field.head) head.*field.head = Col(first, field.column);
  return head;
}

// The department comes from the caller because it belongs to the first row; a Department column in
// this row is not read. It fills both the master department and the cost center of the line.
BillUseEntrys IssueEntry(const TextRow& row, const std::string& department) {
  BillUseEntrys entry;
  for (const auto& field : kIssueFields)
    if (field.entry) entry.*field.entry = Col(row, field.column);
  entry.masterDepartment = department;
  entry.entryCostCenter = department;
  return entry;
}

}  // namespace erp
