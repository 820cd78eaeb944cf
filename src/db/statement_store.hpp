#pragma once
// The store of named statements (table apisql) over the engine: the statement cache, the lookups
// of a statement by its name, and the translation of database errors that the handlers share.
#include <memory>
#include <string>

#include "db/api_sql.hpp"
#include "db/apisql_cache.hpp"
#include "db/errmsg.hpp"
#include "db_driver/engine.hpp"
#include "e/result.hpp"

namespace db {

class TxGuard;

// The [database] settings a store reads.
struct StatementOptions {
  bool cache_apisql = false;     // CacheApiSql: the lookups without a session of their own consult the cache
  bool show_getsql_log = false;  // ShowGetSqllog: every found statement is written to standard output
};

// A lookup gives the statement, an empty one for a name that was not found, or an error when it
// could not be made (no connection, a failing read). Every statement read from the table is set
// into the cache.
class StatementStore {
 public:
  // engine is not null; the cache is empty until SetCacheSql.
  StatementStore(std::shared_ptr<db_driver::Engine> engine, StatementOptions options,
                 std::unique_ptr<ApisqlCache> cache = std::make_unique<ApisqlCache>());

  db_driver::Engine& engine() const { return *engine_; }
  const std::shared_ptr<db_driver::Engine>& shared_engine() const { return engine_; }
  ErrorTexts& errors() { return errors_; }
  const ApisqlCache& cache() const { return *cache_; }

  // Preloads every enabled statement into the cache; silent when the read fails.
  void SetCacheSql();

  // Answers from the cache whenever it holds the name; a miss is read on the caller's session.
  e::Result<ApiSql> GetSqlByName(const std::string& name, db_driver::Session& session);
  // Answers from the cache only when CacheApiSql is set; a miss is read on the engine.
  e::Result<ApiSql> GetSqlByNameDB(const std::string& name);
  // As GetSqlByNameDB, but a miss is read on the caller's session.
  e::Result<ApiSql> GetSqlByNameDBT(const std::string& name, db_driver::Session& session);
  // The same on a request transaction; its open's error when it has no session.
  e::Result<ApiSql> GetSqlByNameDBT(const std::string& name, TxGuard& tx);

 private:
  e::Result<ApiSql> FromRows(const std::string& name, const e::Result<db_driver::ResultSet>& rs);
  e::Result<ApiSql> Shown(e::Result<ApiSql> found) const;
  e::Result<ApiSql> Lookup(const std::string& name, db_driver::Session& session, bool consult_cache);

  const std::shared_ptr<db_driver::Engine> engine_;
  const StatementOptions options_;
  const std::unique_ptr<ApisqlCache> cache_;
  ErrorTexts errors_;
};

}  // namespace db
