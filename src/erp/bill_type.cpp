/*
 * Works out which bill sync a request body calls for and runs it. Only the first element of "data"
 * counts: its name picks the kind, with a parameter deciding between variants, and another
 * parameter gives the code.
 */
#include "erp/bill_type.hpp"

#include <charconv>
#include <cmath>

#include "erp/bill_sync.hpp"

namespace erp {
namespace {

const nlohmann::json& Member(const nlohmann::json& object, const char* key) {
  // Static, so a reference to it can be returned; a missing key then reads as null and fails the
  // callers' type tests.
  static const nlohmann::json none;
  auto it = object.find(key);
  return it == object.end() ? none : *it;
}

std::string IntegerPart(double d) {
  if (!std::isfinite(d)) return {};
  d = std::trunc(d);
  // Without this, -0.4 would be cut to negative zero and written as "-0".
  if (d == 0) return "0";
  // The largest double has 309 digits before the point, so the buffer holds it with a sign.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 0);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

}  // namespace

std::string interfacetostringv2(const nlohmann::json& val) {
  if (val.is_string()) return val.get<std::string>();
  // Tested before the signed case, which is true for unsigned numbers too and would turn the
  // largest of them negative.
  if (val.is_number_unsigned()) return std::to_string(val.get<std::uint64_t>());
  if (val.is_number_integer()) return std::to_string(val.get<std::int64_t>());
  if (val.is_number_float()) return IntegerPart(val.get<double>());
  return {};
}

std::optional<SyncCall> BillTypeCall(const nlohmann::json& body) {
  if (!body.is_object()) return std::nullopt;
  const auto& data = Member(body, "data");
  if (!data.is_array() || data.empty() || !data.front().is_object()) return std::nullopt;
  const auto& node = data.front();
  const auto& maps = Member(node, "parammaps");
  const auto& name = Member(node, "name");
  if (!maps.is_object() || !name.is_string()) return std::nullopt;
  const auto& n = name.get_ref<const std::string&>();
  auto text = [&](const char* key) { return interfacetostringv2(Member(maps, key)); };
  // The comparison is on text, so 2, "2" and 2.9 all give kind 6, while the string "2.9" gives
  // kind 1.
  if (n == "insertBigPartlaid") return SyncCall{text("laidType") == "2" ? 6 : 1, Member(maps, "laidCode")};
  if (n == "insertBigPartUse") return SyncCall{text("useType") == "4" ? 7 : 2, Member(maps, "useForm")};
  if (n == "insertBigPartquit") return SyncCall{3, Member(maps, "useForm")};
  if (n == "partrefundCharge1" && text("statue") == "5") return SyncCall{4, Member(maps, "id")};
  return std::nullopt;
}

void BillType(const SyncDeps& deps, const nlohmann::json& body) {
  if (auto call = BillTypeCall(body)) (void)EASBillSync(deps, call->kind, call->code, "");  // logs its failure
}

}  // namespace erp
