// The per-connection cache of prepared statements.
#include "db_driver/engine_fixture.hpp"

namespace {

using db_driver::Cell;

// Observes the statement cache through the server's own count of prepares and through results
// after a table change. The count belongs to one connection, so a test must read it and run its
// statements on the same session. The later tests alter a table under a statement already cached
// and check what its next runs return.
class EngineStatementCache : public EngineTest {
 protected:
  static std::int64_t Prepares(db_driver::Session& s) {
    // Has no arguments and so goes over the text protocol, which keeps the reading itself out of
    // the count.
    auto rs = Must(s.Query("SHOW SESSION STATUS LIKE 'Com_stmt_prepare'"));
    return std::stoll(std::get<std::string>(rs.rows.at(0).at(1)));
  }
};

TEST_F(EngineStatementCache, PreparesEachTextOnceUntilItIsTheLeastRecentlyUsed) {
  struct Case {
    int capacity;
    std::vector<std::string> texts;
    std::int64_t prepares;
  };
  // With capacity 2, A, B and C prepare once each, the repeats of A are hits that keep it recent,
  // and the return of B prepares again, which makes 4. Capacity 0 keeps nothing, so three runs
  // cost three prepares.
  const std::vector<Case> cases = {
      {64, {"A", "A", "A"}, 1},
      {0, {"A", "A", "A"}, 3},
      {2, {"A", "B", "A", "C", "A", "B"}, 4},  // C pushes out B, then B pushes out C
  };
  Fresh();
  for (const auto& c : cases) {
    auto engine = NewEngine([&](db_driver::EngineOptions& o) { o.stmt_cache = c.capacity; });
    auto s = Must(engine->Open());
    const auto before = Prepares(s);
    for (const auto& text : c.texts) {
      // The text is both column alias and argument: different texts make different SQL, and the
      // cell shows that the argument reached its statement.
      auto rs = Must(s.Query("SELECT ? AS " + text, {text}));
      EXPECT_EQ(rs.rows.at(0).at(0), Cell(text));
    }
    EXPECT_EQ(Prepares(s) - before, c.prepares) << "capacity " << c.capacity;
  }
}

// The client refuses a cached statement whose result changed shape after the server ran it;
// it is not run again (it may have changed data), but dropped, so the next call prepares anew.
TEST_F(EngineStatementCache, StatementWhoseResultChangedShapeIsPreparedAnew) {
  Fresh({"CREATE TABLE t (id INT PRIMARY KEY)", "INSERT INTO t VALUES (1)"});
  auto s = Must(engine_->Open());
  const std::string sql = "SELECT * FROM t WHERE id = ?";
  EXPECT_EQ(Must(s.Query(sql, {std::int64_t{1}})).columns.size(), 1u);
  Must(s.Exec("ALTER TABLE t ADD COLUMN name VARCHAR(10) DEFAULT 'n'"));
  auto refused = s.Query(sql, {std::int64_t{1}});
  ASSERT_FALSE(refused);
  // The client library's code for a result whose columns no longer match the prepared ones, here
  // two instead of one.
  EXPECT_EQ(refused.error().code, 2057u);
  // The refusal must leave the connection usable, with no unread result in the way of the next
  // statement.
  EXPECT_EQ(Must(s.Query("SELECT 5")).rows, (std::vector<db_driver::Row>{{std::int64_t{5}}}));
  auto rs = Must(s.Query(sql, {std::int64_t{1}}));
  ASSERT_EQ(rs.columns.size(), 2u);
  EXPECT_EQ(rs.columns[1].name, "name");
  EXPECT_EQ(rs.rows, (std::vector<db_driver::Row>{{std::int64_t{1}, std::string("n")}}));
}

TEST_F(EngineStatementCache, CachedStatementFollowsAColumnTypeChange) {
  Fresh({"CREATE TABLE t (id INT PRIMARY KEY, v INT)", "INSERT INTO t VALUES (1, 42)"});
  auto s = Must(engine_->Open());
  const std::string sql = "SELECT v FROM t WHERE id = ?";
  EXPECT_EQ(Must(s.Query(sql, {std::int64_t{1}})).rows.at(0).at(0), db_driver::Cell(std::int64_t{42}));
  Must(s.Exec("ALTER TABLE t MODIFY v VARCHAR(10)"));
  Must(s.Exec("UPDATE t SET v = 'abc'"));
  // The column count is still one, so the cached statement is accepted, but the cell must be read
  // by its new type and not as the integer of the first run.
  auto b = s.Query(sql, {std::int64_t{1}});
  ASSERT_TRUE(b) << b.error().message;
  EXPECT_EQ(b->columns[0].type_name, "VARCHAR");
  EXPECT_EQ(b->rows.at(0).at(0), db_driver::Cell(std::string("abc")));
}

}  // namespace
