#pragma once
// Finding a named statement of table apisql by its name, through the statement cache.
#include <string>

#include "data_api/api_sql.hpp"
#include "db_driver/engine.hpp"
#include "e/result.hpp"

namespace db {
class TxGuard;
}

namespace data_api {

// A lookup gives the statement, an empty one for a name that was not found, or an error when it
// could not be made (no connection, a failing read).

// CacheApiSql and ShowGetSqllog of [database] for the lookups below (both off until set).
void SetLookupSwitches(bool cache_api_sql, bool show_get_sql_log);

// Preloads every enabled statement into Apisql_cache; silent when the read fails.
void SetCacheSql();

// Answers from the cache whenever it holds the name; a miss is read on the caller's session.
e::Result<ApiSql> GetSqlByName(const std::string& name, db_driver::Session& session);
// Answers from the cache only when CacheApiSql is set; a miss is read on the shared engine.
e::Result<ApiSql> GetSqlByNameDB(const std::string& name);
// As GetSqlByNameDB, but a miss is read on the caller's session.
e::Result<ApiSql> GetSqlByNameDBT(const std::string& name, db_driver::Session& session);
// The same on a request transaction; its open's error when it has no session.
e::Result<ApiSql> GetSqlByNameDBT(const std::string& name, db::TxGuard& tx);

}  // namespace data_api
