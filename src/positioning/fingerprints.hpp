#pragma once
// The storage of the positioning: reference fingerprints (cps_m, cps_d), tag readings
// (cps_point) and the locator, which averages the reference positions closest to a tag.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "db_driver/engine.hpp"
#include "e/result.hpp"

namespace positioning {

inline constexpr const char* kNoPairs = "没有收到数据";
inline constexpr const char* kSaved = "成功保存";

// Stores the reply's pairs as the fingerprint of (x, y), position row and pairs in one
// transaction: "成功保存", or "没有收到数据" for a reply without pairs (the position row is
// still written). A refused frame stores nothing.
e::Result<std::string> saveData(db_driver::Engine& engine, const std::string& ReceStr, std::int64_t x, std::int64_t y);

// Stores the reply's pairs as the tag's readings and answers the locator's paging envelope over
// the `limit` closest positions; the text "没有收到数据" for a reply without pairs.
e::Result<nlohmann::json> savePointData(db_driver::Engine& engine, const std::string& ReceStr, std::int64_t limit);

}  // namespace positioning
