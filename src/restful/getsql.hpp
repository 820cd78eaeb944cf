#pragma once
// Finding a named statement of table apisql by its name, through the statement cache.
#include <string>

#include "e/result.hpp"
#include "models/engine.hpp"

namespace restful {

// A named statement: its text with "?" placeholders and its parameter names joined by ",".
// An empty text stands for a name that was not found (no enabled row); a lookup that could not
// be made (no connection, a failing read) is an error instead.
struct ApiSql {
  std::string sqlstr;
  std::string params;
  bool operator==(const ApiSql&) const = default;
};

// Preloads every enabled statement into Apisql_cache; silent when the read fails.
void SetCacheSql();

class TxGuard;

// Answers from the cache whenever it holds the name; a miss is read on the caller's session.
e::Result<ApiSql> GetSqlByName(const std::string& name, models::Session& session);
// Answers from the cache only when CacheApiSql is set; a miss is read on the shared engine.
e::Result<ApiSql> GetSqlByNameDB(const std::string& name);
// As GetSqlByNameDB, but a miss is read on the caller's session.
e::Result<ApiSql> GetSqlByNameDBT(const std::string& name, models::Session& session);
// The same on a request transaction; its open's error when it has no session.
e::Result<ApiSql> GetSqlByNameDBT(const std::string& name, TxGuard& tx);

}  // namespace restful
