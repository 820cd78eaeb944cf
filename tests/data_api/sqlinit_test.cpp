// SQLInit creates the statement cache once and preloads it.
#include "data_api/sqlinit.hpp"

#include <gtest/gtest.h>

#include "data_api/apisql_cache.hpp"
#include "db/fixture.hpp"
#include "support/testdb.hpp"

namespace {

class StatementCacheInit : public restful_test::DbTest {};

TEST_F(StatementCacheInit, CreatedAndPreloadedOnce) {
  Open(
      {"CREATE TABLE apisql (id INT AUTO_INCREMENT PRIMARY KEY, sqlname VARCHAR(100), sqlstr TEXT, "
       "params VARCHAR(1000), enable INT)",
       "INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES ('a', 'SELECT 1', 'x', 1)"});
  // Both pointers are process-wide state, so they are cleared here; a cache left from earlier
  // would keep the first call from creating and loading its own.
  db::Engine.reset();
  data_api::Apisql_cache.reset();
  const auto o = testdb::Options(schema_);
  ASSERT_FALSE(data_api::SQLInit("mysql", o, 1000, 10, false));
  auto cache = data_api::Apisql_cache;
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->Get("a"), (data_api::ApiSql{"SELECT 1", "x"}));
  // Row b arrives between the two calls, so it would turn up if the second call read apisql again,
  // and a fresh cache would break the pointer comparison.
  Admin({"INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES ('b', 'SELECT 2', '', 1)"});
  ASSERT_FALSE(data_api::SQLInit("mysql", o, 1000, 10, false));
  EXPECT_EQ(data_api::Apisql_cache, cache);
  EXPECT_EQ(cache->Get("b"), std::nullopt);  // no second preload
}

}  // namespace
