/*
 * Looks up named statements, first in the cache and then in table apisql. The public functions
 * differ in whether the cache is consulted and in which connection reads a miss. FromRows stores
 * what it finds in the same joined form that SetCacheSql preloads, so SplitEntry can take either
 * apart. Results pass through Shown, which can print them.
 */
#include "restful/getsql.hpp"

#include <cstdio>
#include <optional>

#include "restful/apisql_cache.hpp"
#include "restful/sqlinit.hpp"
#include "restful/tx_guard.hpp"
#include "restful/value_text.hpp"
#include "setting/setting.hpp"

namespace restful {
namespace {

// CONCAT gives NULL when one argument is NULL; without IFNULL a statement that has no parameters
// would lose its text as well.
const char* const kPreloadSql =
    "SELECT sqlname, CONCAT(sqlstr,'|',IFNULL(params,'')) AS sqlstr FROM apisql WHERE ENABLE>0 ";
const char* const kSessionSql = "SELECT sqlstr, params FROM apisql WHERE sqlname = ? AND ENABLE>0 ";
const char* const kEngineSql = "SELECT sqlstr,params FROM apisql WHERE sqlname = ? AND ENABLE>0 ";

// A cache value holds the text, "|" and the parameter list; the last "|" divides them.
ApiSql SplitEntry(const std::string& value) {
  // Searching from the end lets the statement itself contain bars: "SELECT a||b|id" gives "SELECT
  // a||b" and "id". A value without a bar gives an empty ApiSql, which reads as not found.
  const auto bar = value.rfind('|');
  if (bar == std::string::npos) return {};
  return {value.substr(0, bar), value.substr(bar + 1)};
}

std::optional<ApiSql> FromCache(const std::string& name) {
  // A local copy, so that the test and the call use the same pointer.
  auto cache = Apisql_cache;
  if (!cache) return std::nullopt;
  auto value = cache->Get(name);
  if (!value) return std::nullopt;
  return SplitEntry(*value);
}

e::Result<ApiSql> FromRows(const std::string& name, const e::Result<models::ResultSet>& rs) {
  if (!rs.ok()) return rs.error();
  // A name that was not found is not cached, so the next lookup reads the table again.
  if (rs->rows.empty() || rs->rows.front().size() < 2) return ApiSql{};
  const auto& row = rs->rows.front();
  ApiSql found{CellText(row[0]), CellText(row[1])};
  // Stored whether or not CacheApiSql is set; that setting only governs reading in the DB
  // variants.
  if (auto cache = Apisql_cache) cache->Set(name, found.sqlstr + "|" + found.params);
  return found;
}

e::Result<ApiSql> Shown(e::Result<ApiSql> found) {
  if (found && setting::DatabaseSetting.ShowGetSqllog) {
    const std::string block =
        "==============\napisql:" + found->sqlstr + "\n--------------\nparam:" + found->params + "\n==============\n";
    // The block goes out in one call so that output from other threads does not land inside it.
    std::fwrite(block.data(), 1, block.size(), stdout);
    std::fflush(stdout);
  }
  return found;
}

}  // namespace

void SetCacheSql() {
  auto engine = Engine;
  auto cache = Apisql_cache;
  if (!engine || !cache) return;
  auto rs = engine->Query(kPreloadSql);
  if (!rs.ok()) return;
  for (const auto& row : rs->rows) {
    if (row.size() < 2) continue;
    cache->Set(CellText(row[0]), CellText(row[1]));
  }
}

e::Result<ApiSql> GetSqlByName(const std::string& name, models::Session& session) {
  if (auto hit = FromCache(name)) return Shown(*hit);
  return Shown(FromRows(name, session.Query(kSessionSql, {name})));
}

e::Result<ApiSql> GetSqlByNameDB(const std::string& name) {
  if (setting::DatabaseSetting.CacheApiSql)
    if (auto hit = FromCache(name)) return Shown(*hit);
  auto engine = Engine;
  if (!engine) return e::Error{"the database engine is not set up"};
  return Shown(FromRows(name, engine->Query(kEngineSql, {name})));
}

e::Result<ApiSql> GetSqlByNameDBT(const std::string& name, models::Session& session) {
  if (setting::DatabaseSetting.CacheApiSql)
    if (auto hit = FromCache(name)) return Shown(*hit);
  return Shown(FromRows(name, session.Query(kEngineSql, {name})));
}

e::Result<ApiSql> GetSqlByNameDBT(const std::string& name, TxGuard& tx) {
  if (auto* session = tx.session()) return GetSqlByNameDBT(name, *session);
  // Relies on the guard holding an error whenever it has no session.
  return *tx.watched();
}

}  // namespace restful
