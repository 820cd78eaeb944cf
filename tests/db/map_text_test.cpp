#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "db/fixture.hpp"
#include "db/page.hpp"
#include "db/query.hpp"
#include "json/writer.hpp"

namespace {

// A typed table: row 1 all NULL but its key, the others with texts that need escapes
// ("<&>", a quote, a backslash, U+2028, a control character) and the edges of each type.
const std::vector<std::string> kSchema = {
    "CREATE TABLE t (id INT PRIMARY KEY, big BIGINT UNSIGNED NULL, amount DECIMAL(12,3) NULL, f FLOAT NULL,"
    " d DOUBLE NULL, s VARCHAR(40) NULL, day DATE NULL, at DATETIME(6) NULL, ts TIMESTAMP NULL DEFAULT NULL,"
    " tm TIME NULL, neg INT NULL)",
    "INSERT INTO t VALUES (1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
    " (2, 18446744073709551615, 123.450, 1.5, 0.1, '<&> \"q\" \\\\ \xE2\x80\xA8 \\t end', '2024-03-05',"
    " '2024-03-05 14:07:09.5', '2024-03-05 14:07:09', '12:34:56', -2147483648),"
    " (3, 0, -0.001, -3.25, 1e21, '', '1970-01-01', '2024-07-01 00:00:00', NULL, '-838:59:59', NULL),"
    " (4, NULL, 999999999.999, 1e-7, 1.5e-7, '备件', NULL, '1999-12-31 23:59:59.000001', '2030-01-01 08:00:00',"
    " NULL, 0),"
    " (5, 42, 0, 0, -0.5, NULL, '2024-02-29', NULL, NULL, '00:00:00', 7),"
    " (6, 1, 1, 2, 3, 'six', '2001-01-01', '2001-01-01 01:01:01', '2001-01-01 01:01:01', '01:01:01', 6),"
    " (7, 7, 7.7, 7.5, 7e-7, 'seven', '2007-07-07', NULL, '2007-07-07 07:07:07', NULL, NULL),"
    " (8, 8, 8.8, 8, 8.25, 'x\xE2\x80\xA9y', '2008-08-08', '2008-08-08 08:08:08', NULL, '08:08:08', 8),"
    " (9, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
    " (10, 10, 10, 10, 10, 'ten', '2010-10-10', '2010-10-10 10:10:10', '2010-10-10 10:10:10', '10:10:10', 10),"
    " (11, 11, 11, 11, 11, 'eleven', NULL, NULL, NULL, NULL, 11),"
    " (12, 12, 12, 12, 12, 'twelve', '2012-12-12', '2012-12-12 12:12:12', NULL, '12:12:12', 12)"};

struct TextCase {
  const char* label;
  const char* sql;
  std::int64_t offset, count;
};

const char* const kAll = "SELECT * FROM t ORDER BY id";
// Columns out of name order, and names used twice (the later column stands).
const char* const kDuplicates = "SELECT s, id AS s, tm AS a, big, at AS a, day FROM t ORDER BY id";

const TextCase kCases[] = {
    {"all rows", kAll, 0, 0},
    {"page size 1", kAll, 0, 1},
    {"page size 1, page 9 (all NULL but the key)", kAll, 8, 1},
    {"page size 10", kAll, 0, 10},
    {"page size 10, second page", kAll, 1, 10},
    {"past the end", kAll, 5, 10},
    {"negative page index", kAll, -1, 10},
    {"empty page", "SELECT * FROM t WHERE id > 100", 0, 10},
    {"empty page, all rows", "SELECT * FROM t WHERE id > 100", 0, 0},
    {"empty page, size 1", "SELECT * FROM t WHERE id > 100", 0, 1},
    {"duplicate names, all rows", kDuplicates, 0, 0},
    {"duplicate names, size 1", kDuplicates, 1, 1},
    {"columns out of order", "SELECT tm, neg, d, at, amount, id FROM t ORDER BY id DESC", 0, 10},
};

class MapText : public restful_test::DbTest {
 protected:
  void SetUp() override { Open(kSchema); }
};

TEST_F(MapText, SameBytesAsTheWrittenEnvelope) {
  auto session = Session();
  for (const auto& c : kCases) {
    auto tree = db::QueryByMap(*engine_, c.sql, c.offset, c.count, {});
    auto text = db::QueryByMapText(*engine_, c.sql, c.offset, c.count, {});
    auto text_t = db::QueryByMapTextT(session, c.sql, c.offset, c.count, {});
    ASSERT_TRUE(tree.ok()) << c.label << ": " << tree.error().message;
    ASSERT_TRUE(text.ok() && text_t.ok()) << c.label;
    const std::string expected = json::Write(*tree);
    EXPECT_EQ(text->text, expected) << c.label;
    EXPECT_EQ(text_t->text, expected) << c.label << " (session)";
    EXPECT_EQ(text->total, (*tree)["total"].get<std::int64_t>()) << c.label;
  }
  // The fixture reaches the escapes and the edges it is meant to.
  const auto all = db::QueryByMapText(*engine_, kAll, 0, 0, {});
  for (const char* piece : {"\\u003c\\u0026\\u003e", "\\u2028", "\\u2029", "18446744073709551615", "1e+21",
                            "\"at\":\"2024-03-05T14:07:09.5+", "\"tm\":\"-838:59:59\"", "[{\"id\":1},"})
    EXPECT_NE(all->text.find(piece), std::string::npos) << piece;
}

TEST_F(MapText, ErrorsAsTheTreePath) {
  auto session = Session();
  for (const char* sql : {"SELECT nothing FROM t", "SELECT 'a;b'"}) {
    auto tree = db::QueryByMap(*engine_, sql, 0, 10, {});
    auto text = db::QueryByMapTextT(session, sql, 0, 10, {});
    ASSERT_FALSE(tree.ok() || text.ok()) << sql;
    EXPECT_EQ(text.error().message, tree.error().message);
  }
}

// Cells the database seldom hands over: the zero date, rows shorter than the columns, number
// edges, a first row of NULLs only.
TEST(MapTextRows, SameBytesAsTheWrittenEnvelopeForEdgeCells) {
  db_driver::ResultSet rs;
  for (const char* name : {"b", "a", "c", "b", "z"}) rs.columns.push_back({name, "VARCHAR", true});
  const db_driver::LocalDateTime zero{0, 0, 0, 0, 0, 0, 0};
  rs.rows = {
      {std::monostate{}, std::monostate{}, zero, std::monostate{}, std::monostate{}},
      {std::uint64_t{std::numeric_limits<std::uint64_t>::max()}, std::numeric_limits<std::int64_t>::min(), -0.0, 1e300,
       std::string("\x01\xff\"")},
      {std::string("short")},
      {},
      {5e-324, 123456789012.5, db_driver::LocalDateTime{2021, 3, 5, 14, 7, 9, 500000}, zero, std::string()},
  };
  for (const db::PageWindow window : {db::PageWindow{0, 0}, {0, 1}, {30, 10}, {0, 10}}) {
    for (std::int64_t count : {0, 3, 41}) {
      const auto expected = json::Write(db::Envelope(db::Shape::kMap, db_driver::ResultSet(rs), count, window));
      const auto got = db::MapEnvelopeText(db_driver::ResultSet(rs), count, window);
      EXPECT_EQ(got.text, expected) << window.start << "/" << window.size << " count " << count;
      EXPECT_EQ(got.total, count != 0 ? count : 5);
    }
  }
}

}  // namespace

// Duplicate names among many columns (matched through a hash table past a few dozen) and among
// few: the later column stands, members in name order; the expected text is written out here,
// since the tree and the text share the matching of names.
TEST(MapTextRows, LaterColumnOfANameStandsAmongFewAndManyColumns) {
  for (int width : {3, 40}) {
    db_driver::ResultSet rs;
    db_driver::Row row;
    for (int i = 0; i < width; ++i) {
      rs.columns.push_back({"c" + std::to_string(i % (width - 1)), "INT", true});
      row.emplace_back(std::int64_t{i});
    }
    rs.rows.push_back(std::move(row));
    // Column width - 1 repeats the name of column 0.
    std::vector<std::pair<std::string, int>> members;
    for (int i = 1; i < width - 1; ++i) members.emplace_back("c" + std::to_string(i), i);
    members.emplace_back("c0", width - 1);
    std::sort(members.begin(), members.end());
    std::string list;
    for (const auto& [name, value] : members)
      list += (list.empty() ? "" : ",") + ("\"" + name + "\":" + std::to_string(value));
    const auto got = db::MapEnvelopeText(std::move(rs), 0, {0, 0});
    EXPECT_EQ(got.text, "{\"code\":0,\"list\":[{" + list + "}],\"message\":\"ok\",\"pageSize\":0,\"total\":1}")
        << width;
  }
}
