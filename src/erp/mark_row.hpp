#pragma once
// Recording a sync's outcome on the local row, in a transaction of its own.
#include <string>

#include "db_driver/engine.hpp"
#include "e/result.hpp"

namespace erp {

// "update <table> set issync = 1 where id =?" in a transaction of its own. A failed begin is
// logged at ERROR ("tx.Begin 事务启动失败__error:") and the update runs on its own; a failed
// update is rolled back ("__error: " on standard output). Gives the update's or commit's error.
e::Status MarkSynced(db_driver::Engine& engine, const std::string& table, const std::string& id);
// "update <table> set msg = LEFT(?, 500) where id =?" (the failure's first 500 characters), the
// same way.
e::Status MarkFailed(db_driver::Engine& engine, const std::string& table, const std::string& id,
                     const std::string& message);

}  // namespace erp
