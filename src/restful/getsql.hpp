#pragma once
// Finding a named statement of table apisql by its name, through the statement cache.
#include <string>

#include "models/engine.hpp"

namespace restful {

// A named statement: its text with "?" placeholders and its parameter names joined by ",".
// An empty text stands for a name that was not found.
struct ApiSql {
  std::string sqlstr;
  std::string params;
  bool operator==(const ApiSql&) const = default;
};

// Preloads every enabled statement into Apisql_cache; silent when the read fails.
void SetCacheSql();

// Answers from the cache whenever it holds the name; a miss is read on the caller's session.
ApiSql GetSqlByName(const std::string& name, models::Session& session);
// Answers from the cache only when CacheApiSql is set; a miss is read on the shared engine.
ApiSql GetSqlByNameDB(const std::string& name);
// As GetSqlByNameDB, but a miss is read on the caller's session.
ApiSql GetSqlByNameDBT(const std::string& name, models::Session& session);
// The same where the caller may have no session (its connection could not be had): not found.
ApiSql GetSqlByNameDBT(const std::string& name, models::Session* session);

}  // namespace restful
