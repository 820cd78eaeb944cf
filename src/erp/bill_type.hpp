#pragma once
// The bill sync of a statement-tree request, chosen by the tree's first node.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace erp {

// A text as it is, an integer in decimal, a floating-point number's integer part (cut toward
// zero) in decimal; anything else, and no value, the empty text.
std::string interfacetostringv2(const nlohmann::json& val);

struct SyncCall {
  std::int64_t kind;
  nlohmann::json code;  // as the node holds it (null when missing)
};

// The sync the request body calls for, by its first node's name and parammaps; none when the
// body does not fit or names no bill.
std::optional<SyncCall> BillTypeCall(const nlohmann::json& body);

struct SyncDeps;

// Runs that sync, with an empty statue, with `deps`; its outcome is dropped (the sync logs it
// and records it on the bill's row).
void BillType(const SyncDeps& deps, const nlohmann::json& body);

}  // namespace erp
