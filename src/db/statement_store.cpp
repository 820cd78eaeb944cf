/*
 * Finds a named statement in the cache or in the apisql table. A lookup tries the cache where it
 * may, then queries the table; FromRows turns the rows into a statement and caches it, and Shown
 * prints it on the way out if so configured. SetCacheSql fills the cache ahead of the lookups.
 */
#include "db/statement_store.hpp"

#include "console/console.hpp"
#include "db/tx_guard.hpp"
#include "db/value_text.hpp"

namespace db {
namespace {

const char* const kPreloadSql = "SELECT sqlname, sqlstr, IFNULL(params,'') FROM apisql WHERE ENABLE>0 ";
const char* const kLookupSql = "SELECT sqlstr, params FROM apisql WHERE sqlname = ? AND ENABLE>0 ";

}  // namespace

// errors_ is built from the member, not from the parameter, which has been moved from by then.
// This relies on engine_ being declared before errors_.
StatementStore::StatementStore(std::shared_ptr<db_driver::Engine> engine, StatementOptions options,
                               std::unique_ptr<ApisqlCache> cache)
    : engine_(std::move(engine)), options_(options), cache_(std::move(cache)), errors_(engine_) {}

e::Result<ApiSql> StatementStore::FromRows(const std::string& name, const e::Result<db_driver::ResultSet>& rs) {
  if (!rs.ok()) return rs.error();
  // A name that is not found is not cached, so a statement added to the table later is found by
  // the next lookup.
  if (rs->rows.empty() || rs->rows.front().size() < 2) return ApiSql{};
  const auto& row = rs->rows.front();
  ApiSql found{CellText(row[0]), CellText(row[1])};
  cache_->Set(name, found);
  return found;
}

e::Result<ApiSql> StatementStore::Shown(e::Result<ApiSql> found) const {
  if (found && options_.show_getsql_log) {
    const std::string block =
        "==============\napisql:" + found->sqlstr + "\n--------------\nparam:" + found->params + "\n==============\n";
    console::WriteStdout(block);
  }
  return found;
}

// A cache hit when the cache is consulted; else the table read on the session.
e::Result<ApiSql> StatementStore::Lookup(const std::string& name, db_driver::Session& session, bool consult_cache) {
  if (consult_cache)
    if (auto hit = cache_->Get(name)) return Shown(*hit);
  return Shown(FromRows(name, session.Query(kLookupSql, {name})));
}

void StatementStore::SetCacheSql() {
  auto rs = engine_->Query(kPreloadSql);
  if (!rs.ok()) return;
  for (const auto& row : rs->rows) {
    if (row.size() < 3) continue;
    // A row without text is kept as an empty entry: found, but with nothing to run.
    bool has_text = !std::holds_alternative<std::monostate>(row[1]);
    // A NULL parameter text already arrives as '' from the query, so only the statement text is
    // tested for NULL.
    cache_->Set(CellText(row[0]), has_text ? ApiSql{CellText(row[1]), CellText(row[2])} : ApiSql{});
  }
}

e::Result<ApiSql> StatementStore::GetSqlByName(const std::string& name, db_driver::Session& session) {
  return Lookup(name, session, true);
}

e::Result<ApiSql> StatementStore::GetSqlByNameDB(const std::string& name) {
  if (options_.cache_apisql)
    if (auto hit = cache_->Get(name)) return Shown(*hit);
  return Shown(FromRows(name, engine_->Query(kLookupSql, {name})));
}

e::Result<ApiSql> StatementStore::GetSqlByNameDBT(const std::string& name, db_driver::Session& session) {
  return Lookup(name, session, options_.cache_apisql);
}

e::Result<ApiSql> StatementStore::GetSqlByNameDBT(const std::string& name, TxGuard& tx) {
  if (auto* session = tx.session()) return GetSqlByNameDBT(name, *session);
  // Without a session the guard's open has failed and left its error in watched(), so there is one
  // to dereference.
  return *tx.watched();
}

}  // namespace db
