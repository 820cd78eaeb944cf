/*
 * Finds a statement's text and parameter list by name, in Apisql_cache where the lookup allows it
 * and otherwise in table apisql. FromRows stores what it reads in the cache, so later lookups can
 * hit it. SetCacheSql fills the cache with one query and does nothing unless the engine and the
 * cache exist, so both must be set up before it is called.
 */
#include "data_api/getsql.hpp"

#include <cstdio>
#include <optional>

#include "console/console.hpp"
#include "data_api/apisql_cache.hpp"
#include "db/shared_engine.hpp"
#include "db/tx_guard.hpp"
#include "db/value_text.hpp"

namespace data_api {
namespace {

// SetCacheSql reads these columns by position and skips rows with fewer than three cells.
const char* const kPreloadSql = "SELECT sqlname, sqlstr, IFNULL(params,'') FROM apisql WHERE ENABLE>0 ";
// FromRows takes column 0 as the text and column 1 as the parameters, so the order is fixed.
const char* const kLookupSql = "SELECT sqlstr, params FROM apisql WHERE sqlname = ? AND ENABLE>0 ";

// The [database] switches of the lookups, set with the statement cache.
struct Switches {
  bool cache_api_sql = false;
  bool show_get_sql_log = false;
};
Switches lookup_switches;

std::optional<ApiSql> FromCache(const std::string& name) {
  auto cache = Apisql_cache;
  if (!cache) return std::nullopt;
  return cache->Get(name);
}

e::Result<ApiSql> FromRows(const std::string& name, const e::Result<db_driver::ResultSet>& rs) {
  if (!rs.ok()) return rs.error();
  // No row is not an error. The empty result is not cached, so the next lookup reads the table
  // again and finds a statement added meanwhile.
  if (rs->rows.empty() || rs->rows.front().size() < 2) return ApiSql{};
  const auto& row = rs->rows.front();
  ApiSql found{db::CellText(row[0]), db::CellText(row[1])};
  // Stored even when CacheApiSql is off, because GetSqlByName consults the cache regardless of
  // that switch.
  if (auto cache = Apisql_cache) cache->Set(name, found);
  return found;
}

e::Result<ApiSql> Shown(e::Result<ApiSql> found) {
  // Cache hits and table reads both pass through here, so the log covers either; errors print
  // nothing.
  if (found && lookup_switches.show_get_sql_log) {
    const std::string block =
        "==============\napisql:" + found->sqlstr + "\n--------------\nparam:" + found->params + "\n==============\n";
    console::WriteStdout(block);
  }
  return found;
}

// A cache hit when the cache is consulted; else the table read on the session.
e::Result<ApiSql> Lookup(const std::string& name, db_driver::Session& session, bool consult_cache) {
  if (consult_cache)
    if (auto hit = FromCache(name)) return Shown(*hit);
  return Shown(FromRows(name, session.Query(kLookupSql, {name})));
}

}  // namespace

void SetLookupSwitches(bool cache_api_sql, bool show_get_sql_log) {
  lookup_switches = Switches{cache_api_sql, show_get_sql_log};
}

void SetCacheSql() {
  auto engine = db::Engine;
  auto cache = Apisql_cache;
  if (!engine || !cache) return;
  auto rs = engine->Query(kPreloadSql);
  if (!rs.ok()) return;
  for (const auto& row : rs->rows) {
    if (row.size() < 3) continue;
    // A row without text is kept as an empty entry: found, but with nothing to run.
    bool has_text = !std::holds_alternative<std::monostate>(row[1]);
    cache->Set(db::CellText(row[0]), has_text ? ApiSql{db::CellText(row[1]), db::CellText(row[2])} : ApiSql{});
  }
}

e::Result<ApiSql> GetSqlByName(const std::string& name, db_driver::Session& session) {
  return Lookup(name, session, true);
}

e::Result<ApiSql> GetSqlByNameDB(const std::string& name) {
  if (lookup_switches.cache_api_sql)
    if (auto hit = FromCache(name)) return Shown(*hit);
  // Fetched only after the cache had its turn, so a cached name is answered even without an
  // engine.
  auto engine = db::Engine;
  if (!engine) return e::Error{"the database engine is not set up"};
  return Shown(FromRows(name, engine->Query(kLookupSql, {name})));
}

e::Result<ApiSql> GetSqlByNameDBT(const std::string& name, db_driver::Session& session) {
  return Lookup(name, session, lookup_switches.cache_api_sql);
}

e::Result<ApiSql> GetSqlByNameDBT(const std::string& name, db::TxGuard& tx) {
  if (auto* session = tx.session()) return GetSqlByNameDBT(name, *session);
  return *tx.watched();
}

}  // namespace data_api
