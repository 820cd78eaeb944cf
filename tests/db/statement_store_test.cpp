#include "db/statement_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "db/fixture.hpp"
#include "support/console_capture.hpp"

using namespace std::chrono_literals;
using db::ApiSql;

namespace {

// The statement a lookup found (empty for an unknown name); a failed lookup fails the test.
ApiSql Found(const e::Result<ApiSql>& r) {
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
  }
  // The store under test, made at its first use with the options as the test left them; its
  // cache's entries age by the test's clock.
  db::StatementStore& Store() {
    if (!store_)
      store_ = std::make_unique<db::StatementStore>(
          engine_, options_, std::make_unique<db::ApisqlCache>(10min, 0s, [this] { return now_.load(); }));
    return *store_;
  }
  void Advance(std::chrono::nanoseconds d) { now_.store(now_.load() + d); }
  void SetText(const std::string& name, const std::string& text) {
    Admin({"UPDATE apisql SET sqlstr = '" + text + "' WHERE sqlname = '" + name + "'"});
  }

  std::atomic<std::chrono::steady_clock::time_point> now_{};
  db::StatementOptions options_;
  std::unique_ptr<db::StatementStore> store_;
};

TEST_F(Lookups, PreloadAnswersEveryEnabledNameWithoutTheTable) {
  options_.cache_apisql = true;
  Store().SetCacheSql();
  Admin({"RENAME TABLE apisql TO apisql_gone"});  // any table read would now fail
  auto s = Session();
  EXPECT_EQ(Found(Store().GetSqlByNameDB("a")), (ApiSql{"SELECT 1", "x,y"}));
  EXPECT_EQ(Found(Store().GetSqlByNameDBT("pipe", s)), (ApiSql{"SELECT 'b' REGEXP 'a|b'", "p"}));
  EXPECT_EQ(Found(Store().GetSqlByName("nullp", s)), (ApiSql{"SELECT 3", ""}));
  EXPECT_EQ(Found(Store().GetSqlByName("dup", s)), (ApiSql{"second", ""}));  // the preload keeps the last row
  EXPECT_EQ(Found(Store().GetSqlByName("nullsql", s)), (ApiSql{}));          // NULL text: an empty entry
  EXPECT_FALSE(Store().GetSqlByName("off", s).ok());                         // not preloaded: the table read fails
}

TEST_F(Lookups, TableReadsAgreeWithCacheHits) {
  auto s = Session();
  const std::vector<std::string> names = {"a", "pipe", "nullp"};
  std::vector<ApiSql> read;
  for (const auto& n : names) read.push_back(Found(Store().GetSqlByNameDB(n)));
  Admin({"RENAME TABLE apisql TO apisql_gone"});
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(Found(Store().GetSqlByName(names[i], s)), read[i]) << names[i];
  EXPECT_EQ(read[1].sqlstr, "SELECT 'b' REGEXP 'a|b'");
  EXPECT_EQ(read[2].params, "");
}

TEST_F(Lookups, CacheOffReadsTheTableEveryTimeAndRefreshesTheEntry) {
  Store().SetCacheSql();
  auto s = Session();
  SetText("a", "SELECT 10");
  EXPECT_EQ(Found(Store().GetSqlByName("a", s)).sqlstr, "SELECT 1");  // the preloaded entry
  EXPECT_EQ(Found(Store().GetSqlByNameDB("a")).sqlstr, "SELECT 10");
  EXPECT_EQ(Found(Store().GetSqlByName("a", s)).sqlstr, "SELECT 10");  // set again by the read
  SetText("a", "SELECT 11");
  EXPECT_EQ(Found(Store().GetSqlByNameDBT("a", s)).sqlstr, "SELECT 11");
  EXPECT_EQ(Found(Store().GetSqlByName("a", s)).sqlstr, "SELECT 11");
}

TEST_F(Lookups, CachedTextAnswersUntilItsEntryExpires) {
  Store().SetCacheSql();
  auto s = Session();
  SetText("a", "SELECT 20");
  Advance(10min - 1ns);
  EXPECT_EQ(Found(Store().GetSqlByName("a", s)).sqlstr, "SELECT 1");
  Advance(1ns);
  EXPECT_EQ(Found(Store().GetSqlByName("a", s)).sqlstr, "SELECT 20");  // expired: read from the table
}

TEST_F(Lookups, DisabledRowStaysCachedButIsNotReadAgain) {
  Store().SetCacheSql();
  auto s = Session();
  Admin({"UPDATE apisql SET enable = 0 WHERE sqlname = 'a'"});
  EXPECT_EQ(Found(Store().GetSqlByNameDB("a")), ApiSql{});
  EXPECT_EQ(Found(Store().GetSqlByNameDBT("a", s)), ApiSql{});
  EXPECT_EQ(Found(Store().GetSqlByName("a", s)).sqlstr, "SELECT 1");  // entry left as it was
  Advance(10min);
  EXPECT_EQ(Found(Store().GetSqlByName("a", s)), ApiSql{});
}

TEST_F(Lookups, UnknownAndDisabledNamesAreNeverCached) {
  auto s = Session();
  EXPECT_EQ(Found(Store().GetSqlByNameDB("nope")), ApiSql{});
  EXPECT_EQ(Found(Store().GetSqlByName("off", s)), ApiSql{});
  EXPECT_EQ(Store().cache().size(), 0u);
  Admin({"INSERT INTO apisql (sqlname, sqlstr, params) VALUES ('nope', 'SELECT 5', '')"});
  EXPECT_EQ(Found(Store().GetSqlByName("nope", s)).sqlstr, "SELECT 5");
}

TEST_F(Lookups, DuplicateNamesReadTheFirstRow) {
  auto s = Session();
  EXPECT_EQ(Found(Store().GetSqlByNameDB("dup")).sqlstr, "first");
  EXPECT_EQ(Found(Store().GetSqlByName("dup", s)).sqlstr, "first");
}

TEST_F(Lookups, FailingTableReadIsAnErrorNotAnUnknownName) {
  Admin({"DROP TABLE apisql"});
  auto s = Session();
  for (const auto& r : {Store().GetSqlByNameDB("a"), Store().GetSqlByNameDBT("a", s), Store().GetSqlByName("a", s)}) {
    ASSERT_FALSE(r.ok());
    EXPECT_THAT(r.error().message, ::testing::HasSubstr("Error 1146"));
  }
  Store().SetCacheSql();
  EXPECT_EQ(Store().cache().size(), 0u);
}

TEST_F(Lookups, ShowGetSqllogPrintsEveryLookup) {
  options_.show_getsql_log = true;
  testsupport::ConsoleCapture console(false);
  Found(Store().GetSqlByNameDB("a"));
  Found(Store().GetSqlByNameDB("nope"));
  EXPECT_EQ(console.Take().out,
            "==============\napisql:SELECT 1\n--------------\nparam:x,y\n==============\n"
            "==============\napisql:\n--------------\nparam:\n==============\n");
}

// Each store reads with its own settings and keeps its own cache: over one engine, a store with
// CacheApiSql answers its preloaded text while one without reads the table, and only the store
// with ShowGetSqllog writes its lookups out.
TEST_F(Lookups, StoresSideBySideKeepTheirOwnSettingsAndCache) {
  db::StatementStore cached(engine_, {true, false});
  db::StatementStore shown(engine_, {false, true});
  cached.SetCacheSql();
  shown.SetCacheSql();
  SetText("a", "SELECT 30");
  testsupport::ConsoleCapture console(false);
  const auto from_cached = cached.GetSqlByNameDB("a");
  const auto from_shown = shown.GetSqlByNameDB("a");
  const std::string shown_out = console.Take().out;
  EXPECT_EQ(Found(from_cached).sqlstr, "SELECT 1");
  EXPECT_EQ(Found(from_shown).sqlstr, "SELECT 30");
  EXPECT_EQ(shown_out, "==============\napisql:SELECT 30\n--------------\nparam:x,y\n==============\n");
  auto s = Session();
  EXPECT_EQ(Found(cached.GetSqlByNameDBT("a", s)).sqlstr, "SELECT 1");
  EXPECT_EQ(Found(cached.GetSqlByName("a", s)).sqlstr, "SELECT 1");  // the other store's read set none here
  db::StatementStore fresh(engine_, {true, false});                  // not preloaded: an empty cache
  EXPECT_EQ(fresh.cache().size(), 0u);
  EXPECT_EQ(Found(fresh.GetSqlByNameDB("a")).sqlstr, "SELECT 30");
}

}  // namespace
