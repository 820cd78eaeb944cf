/*
 * Encodes bill records as JSON text for sending. Each Json overload turns one struct into an
 * ordered record, List applies the matching overload to every item of a vector, and the two Encode
 * functions join the parts and write them out. The ordered JSON type keeps keys as inserted, where
 * the library's default type would sort them, so the order of the lines in each overload is the
 * order in the output.
 */
#include "erp/records.hpp"

#include <nlohmann/json.hpp>

#include "json/writer.hpp"

namespace erp {
namespace {

using Record = nlohmann::ordered_json;

// The inner braces form a key and value pair, which makes the result an object: a code of "01"
// becomes {"number":"01"}.
Record Json(const BillNumber& n) { return Record{{"number", n.number}}; }

// Fields are copied without a check, so an empty one still has its key in the record.
Record Json(const BillUseHead& h) {
  return Record{{"billNumber", h.billNumber},
                {"bizDate", h.bizDate},
                {"bizTypeNumber", h.bizTypeNumber},
                {"transactionType", h.transactionType},
                {"department", h.department},
                {"supplyStorageOrg", h.supplyStorageOrg},
                {"storageOrg", h.storageOrg},
                {"costCenter", h.costCenter},
                {"remark", h.remark},
                {"creator", h.creator}};
}

// The key spellings, materielNumber and wareHouse among them, are part of the output and differ
// from material and warehouse in a receipt line.
Record Json(const BillUseEntrys& e) {
  return Record{{"materielNumber", e.materielNumber},
                {"lot", e.lot},
                {"amount", e.amount},
                {"meteredUnit", e.meteredUnit},
                {"wareHouse", e.wareHouse},
                {"location", e.location},
                {"picker", e.picker},
                {"entryRemark", e.entryRemark},
                {"masterDepartment", e.masterDepartment},
                {"entryCostCenter", e.entryCostCenter}};
}

// Codes go through the BillNumber overload and become nested objects, while prices, amounts and
// quantities stay JSON strings, since the fields are strings.
Record Json(const BillEntry& e) {
  return Record{{"actualPrice", e.actualPrice},
                {"actualTaxPrice", e.actualTaxPrice},
                {"unitActualCost", e.unitActualCost},
                {"unitPurchaseCost", e.unitPurchaseCost},
                {"taxPrice", e.taxPrice},
                {"balanceSupplier", Json(e.balanceSupplier)},
                {"price", e.price},
                {"actualCost", e.actualCost},
                {"purchaseCost", e.purchaseCost},
                {"amount", e.amount},
                {"taxAmount", e.taxAmount},
                {"contractNumber", e.contractNumber},
                {"warehouse", Json(e.warehouse)},
                {"unit", Json(e.unit)},
                {"material", Json(e.material)},
                {"qty", e.qty},
                {"storeType", Json(e.storeType)},
                {"storeStatus", Json(e.storeStatus)}};
}

// Declared ahead of List because argument-dependent lookup does not reach into the unnamed
// namespace: the template sees only the overloads declared before it.
Record Json(const BillLaid& b);

template <class T>
Record List(const std::vector<T>& items) {
  // Starting from an explicit array makes an empty vector [] and not null.
  Record list = Record::array();
  for (const auto& item : items) list.push_back(Json(item));
  return list;
}

Record Json(const BillLaid& b) {
  return Record{{"bizType", Json(b.bizType)},
                {"bizDate", b.bizDate},
                {"description", b.description},
                {"paymentType", Json(b.paymentType)},
                {"transactionType", Json(b.transactionType)},
                {"number", b.number},
                {"entry", List(b.entry)},
                {"storageOrgUnit", Json(b.storageOrgUnit)},
                {"supplier", Json(b.supplier)},
                {"currency", Json(b.currency)},
                {"creator", Json(b.creator)}};
}

}  // namespace

// The issue bill is a single object, {"head":{...},"entrys":[...]}.
std::string Encode(const BillUse& bill) {
  return json::Write(Record{{"head", Json(bill.head)}, {"entrys", List(bill.entrys)}});
}

// The result is an array even for one bill, [{...}], and [] for none.
std::string Encode(const std::vector<BillLaid>& bills) { return json::Write(List(bills)); }

}  // namespace erp
