/*
 * Checks lookups of SQL statements by name, which are answered either from the apisql table or
 * from the shared cache Apisql_cache. SetCacheSql loads the enabled rows into the cache;
 * GetSqlByName asks the cache first, while GetSqlByNameDB and GetSqlByNameDBT read the table
 * unless the first lookup switch is on. A table read that finds a statement stores it in the
 * cache, so later cache hits see what it read. The tests tell the two sources apart by changing or
 * renaming the table behind the cache and by moving a clock the fixture owns.
 */
#include "data_api/getsql.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "data_api/apisql_cache.hpp"
#include "db/fixture.hpp"
#include "db/shared_engine.hpp"
#include "setting/setting.hpp"

using namespace std::chrono_literals;
using data_api::ApiSql;

namespace {

// The statement a lookup found (empty for an unknown name); a failed lookup fails the test.
ApiSql Found(const e::Result<ApiSql>& r) {
  // The message is evaluated only when the check fails, so error() is not called on a successful
  // result.
  EXPECT_TRUE(r.ok()) << r.error().message;
  return r.ok() ? *r : ApiSql{};
}

}  // namespace

namespace {

class Lookups : public restful_test::DbTest {
 protected:
  void SetUp() override {
    Open({
        "CREATE TABLE apisql (id INT AUTO_INCREMENT PRIMARY KEY, sqlname VARCHAR(100) NOT NULL, sqlstr TEXT, "
        "params VARCHAR(1000), enable INT NOT NULL DEFAULT 1)",
        "INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES "
        "('a', 'SELECT 1', 'x,y', 1), "
        "('pipe', 'SELECT ''b'' REGEXP ''a|b''', 'p', 1), "
        "('nullp', 'SELECT 3', NULL, 1), "
        "('off', 'SELECT 4', '', 0), "
        "('dup', 'first', '', 1), ('dup', 'second', '', 1), "
        "('nullsql', NULL, 'q', 1)",
    });
    // Entries live ten minutes by now_, not by real time. The clock is read through this fixture,
    // so the cache may be asked only while the fixture exists.
    data_api::Apisql_cache = std::make_shared<data_api::ApisqlCache>(10min, 0s, [this] { return now_.load(); });
  }
  void Advance(std::chrono::nanoseconds d) { now_.store(now_.load() + d); }
  void SetText(const std::string& name, const std::string& text) {
    // Changes the table and leaves the cache alone. The text is placed between single quotes in
    // the SQL and so must not contain one.
    Admin({"UPDATE apisql SET sqlstr = '" + text + "' WHERE sqlname = '" + name + "'"});
  }

  std::atomic<std::chrono::steady_clock::time_point> now_{};
};

// A row with NULL text is stored wholly empty, without even its params q. The disabled row is
// missing from the cache, so its lookup goes on to the renamed table and fails, which shows that
// the other answers came from the cache.
TEST_F(Lookups, PreloadAnswersEveryEnabledNameWithoutTheTable) {
  data_api::SetLookupSwitches(true, false);
  data_api::SetCacheSql();
  Admin({"RENAME TABLE apisql TO apisql_gone"});  // any table read would now fail
  auto s = Session();
  EXPECT_EQ(Found(data_api::GetSqlByNameDB("a")), (ApiSql{"SELECT 1", "x,y"}));
  EXPECT_EQ(Found(data_api::GetSqlByNameDBT("pipe", s)), (ApiSql{"SELECT 'b' REGEXP 'a|b'", "p"}));
  EXPECT_EQ(Found(data_api::GetSqlByName("nullp", s)), (ApiSql{"SELECT 3", ""}));
  EXPECT_EQ(Found(data_api::GetSqlByName("dup", s)), (ApiSql{"second", ""}));  // the preload keeps the last row
  EXPECT_EQ(Found(data_api::GetSqlByName("nullsql", s)), (ApiSql{}));          // NULL text: an empty entry
  EXPECT_FALSE(data_api::GetSqlByName("off", s).ok());                         // not preloaded: the table read fails
}

// There is no preload here: the first reads fill the cache, and with the table renamed the second
// round can come only from those entries.
TEST_F(Lookups, TableReadsAgreeWithCacheHits) {
  auto s = Session();
  const std::vector<std::string> names = {"a", "pipe", "nullp"};
  std::vector<ApiSql> read;
  for (const auto& n : names) read.push_back(Found(data_api::GetSqlByNameDB(n)));
  Admin({"RENAME TABLE apisql TO apisql_gone"});
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(Found(data_api::GetSqlByName(names[i], s)), read[i]) << names[i];
  EXPECT_EQ(read[1].sqlstr, "SELECT 'b' REGEXP 'a|b'");
  EXPECT_EQ(read[2].params, "");
}

TEST_F(Lookups, CacheOffReadsTheTableEveryTimeAndRefreshesTheEntry) {
  data_api::SetCacheSql();
  auto s = Session();
  SetText("a", "SELECT 10");
  EXPECT_EQ(Found(data_api::GetSqlByName("a", s)).sqlstr, "SELECT 1");  // the preloaded entry
  EXPECT_EQ(Found(data_api::GetSqlByNameDB("a")).sqlstr, "SELECT 10");
  EXPECT_EQ(Found(data_api::GetSqlByName("a", s)).sqlstr, "SELECT 10");  // set again by the read
  SetText("a", "SELECT 11");
  EXPECT_EQ(Found(data_api::GetSqlByNameDBT("a", s)).sqlstr, "SELECT 11");
  EXPECT_EQ(Found(data_api::GetSqlByName("a", s)).sqlstr, "SELECT 11");
}

TEST_F(Lookups, CachedTextAnswersUntilItsEntryExpires) {
  data_api::SetCacheSql();
  auto s = Session();
  SetText("a", "SELECT 20");
  // One nanosecond short of ten minutes the entry still answers; at exactly ten minutes it has
  // expired.
  Advance(10min - 1ns);
  EXPECT_EQ(Found(data_api::GetSqlByName("a", s)).sqlstr, "SELECT 1");
  Advance(1ns);
  EXPECT_EQ(Found(data_api::GetSqlByName("a", s)).sqlstr, "SELECT 20");  // expired: read from the table
}

TEST_F(Lookups, DisabledRowStaysCachedButIsNotReadAgain) {
  data_api::SetCacheSql();
  auto s = Session();
  Admin({"UPDATE apisql SET enable = 0 WHERE sqlname = 'a'"});
  // A read that finds no enabled row returns an empty statement but neither replaces nor drops the
  // cached one, which lives on until it expires.
  EXPECT_EQ(Found(data_api::GetSqlByNameDB("a")), ApiSql{});
  EXPECT_EQ(Found(data_api::GetSqlByNameDBT("a", s)), ApiSql{});
  EXPECT_EQ(Found(data_api::GetSqlByName("a", s)).sqlstr, "SELECT 1");  // entry left as it was
  Advance(10min);
  EXPECT_EQ(Found(data_api::GetSqlByName("a", s)), ApiSql{});
}

TEST_F(Lookups, UnknownAndDisabledNamesAreNeverCached) {
  auto s = Session();
  EXPECT_EQ(Found(data_api::GetSqlByNameDB("nope")), ApiSql{});
  EXPECT_EQ(Found(data_api::GetSqlByName("off", s)), ApiSql{});
  EXPECT_EQ(data_api::Apisql_cache->size(), 0u);
  // Had the miss been cached, the lookup after this insert would still come back empty.
  Admin({"INSERT INTO apisql (sqlname, sqlstr, params) VALUES ('nope', 'SELECT 5', '')"});
  EXPECT_EQ(Found(data_api::GetSqlByName("nope", s)).sqlstr, "SELECT 5");
}

// Without a preload the first row wins, the opposite of what SetCacheSql keeps for the same name.
TEST_F(Lookups, DuplicateNamesReadTheFirstRow) {
  auto s = Session();
  EXPECT_EQ(Found(data_api::GetSqlByNameDB("dup")).sqlstr, "first");
  EXPECT_EQ(Found(data_api::GetSqlByName("dup", s)).sqlstr, "first");
}

TEST_F(Lookups, FailingTableReadIsAnErrorNotAnUnknownName) {
  Admin({"DROP TABLE apisql"});
  auto s = Session();
  // All three lookups run before the loop body, each against the dropped table; 1146 is the
  // server's error for a table that does not exist.
  for (const auto& r :
       {data_api::GetSqlByNameDB("a"), data_api::GetSqlByNameDBT("a", s), data_api::GetSqlByName("a", s)}) {
    ASSERT_FALSE(r.ok());
    EXPECT_THAT(r.error().message, ::testing::HasSubstr("Error 1146"));
  }
  data_api::SetCacheSql();
  EXPECT_EQ(data_api::Apisql_cache->size(), 0u);
}

TEST_F(Lookups, ShowGetSqllogPrintsEveryLookup) {
  data_api::SetLookupSwitches(false, true);
  testing::internal::CaptureStdout();
  Found(data_api::GetSqlByNameDB("a"));
  Found(data_api::GetSqlByNameDB("nope"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "==============\napisql:SELECT 1\n--------------\nparam:x,y\n==============\n"
            "==============\napisql:\n--------------\nparam:\n==============\n");
}

}  // namespace
