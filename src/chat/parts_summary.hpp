#pragma once
// GetPartsInfo: one row per subscribed user in wxworkmsg with the counts of the spare parts of
// the last 24 hours that the ERP synchronisation pushed and did not push.
#include "clocks/clock.hpp"
#include "db_driver/engine.hpp"

namespace chat {

// The rows are dated by the clock's local day.
void SummariseSync(db_driver::Engine& engine, const clocks::Clock& clock);

// "【eas】同步成功{success}条同步失败{failed}条".
std::string SummaryText(const std::string& success, const std::string& failed);

}  // namespace chat
