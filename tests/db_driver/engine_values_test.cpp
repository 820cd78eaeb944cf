// Typed cells and column descriptions, identical through the text and the prepared protocol.
#include <cstdint>
#include <limits>

#include "db_driver/engine_fixture.hpp"

namespace {

using db_driver::Cell;
using db_driver::LocalDateTime;
using db_driver::Row;

// Equals the CONCAT(REPEAT('x', 5000), 'end') of the first row, 5003 characters in all. The
// different ending reveals a long cell that was cut short.
const std::string kLongText = std::string(5000, 'x') + "end";

// Row 1 holds ordinary values and the extremes of the 64-bit types, row 2 is NULL in every column
// but the key, and row 3 holds edge cases such as zero dates and the longest TIME. The zero dates
// need an SQL mode that accepts them.
const std::vector<std::string> kTable = {
    "CREATE TABLE v (id INT PRIMARY KEY, i INT, u BIGINT UNSIGNED, d DECIMAL(10,2), f FLOAT, g DOUBLE,"
    " s VARCHAR(50), t TEXT, dt DATE, dtm DATETIME(6), ts TIMESTAMP(3) NULL, tm TIME(3), ti TINYINT UNSIGNED,"
    " b BIGINT, f2 FLOAT)",
    "INSERT INTO v VALUES (1, -7, 18446744073709551615, 12.50, 1.5, 0.1, 'héllo ✓', CONCAT(REPEAT('x', 5000), 'end'),"
    " '2024-02-29', '2024-02-29 13:14:15.123456', '2024-03-05 06:07:08.250', '-12:34:56.500', 255,"
    " -9223372036854775808, 1.2345678)",
    "INSERT INTO v VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
    "INSERT INTO v VALUES (3, 2147483647, 9223372036854775807, -0.01, 0.1, 1e0/3, '', '', '0000-00-00',"
    " '0000-00-00 00:00:00', '2001-02-03 04:05:06', '838:59:59', 0, 3000000000, 123456789)",
};

// ExpectedRows and the list of wanted columns below follow this order; a change here must be made
// in both.
const std::string kColumns = "id, i, u, d, f, g, s, t, dt, dtm, ts, tm, ti, b, f2";

// Integers come as signed 64-bit cells even from unsigned columns, as 255 does, and as unsigned
// only when too large for that: in column u the first row is unsigned, the third signed. DECIMAL
// stays text and so keeps its exact digits, and TIME stays text because it may be negative or
// exceed a day. Zero dates become null, and fractions of a second become microseconds: .250 gives
// 250000.
std::vector<Row> ExpectedRows() {
  const Cell null = std::monostate{};
  return {
      {std::int64_t{1}, std::int64_t{-7}, std::numeric_limits<std::uint64_t>::max(), std::string("12.50"), 1.5, 0.1,
       std::string("héllo ✓"), kLongText, LocalDateTime{2024, 2, 29}, LocalDateTime{2024, 2, 29, 13, 14, 15, 123456},
       LocalDateTime{2024, 3, 5, 6, 7, 8, 250000}, std::string("-12:34:56.500"), std::int64_t{255},
       std::numeric_limits<std::int64_t>::min(), static_cast<double>(1.23457f)},
      {std::int64_t{2}, null, null, null, null, null, null, null, null, null, null, null, null, null, null},
      {std::int64_t{3}, std::int64_t{2147483647}, std::int64_t{9223372036854775807}, std::string("-0.01"),
       static_cast<double>(0.1f), 1.0 / 3, std::string(""), std::string(""), null, null,
       LocalDateTime{2001, 2, 3, 4, 5, 6}, std::string("838:59:59.000"), std::int64_t{0}, std::int64_t{3000000000},
       static_cast<double>(123457000.0f)},  // FLOAT keeps six digits
  };
}

class EngineValues : public EngineTest {};

TEST_F(EngineValues, BothProtocolsGiveTheSameTypedCells) {
  Fresh(kTable);
  auto cached = NewEngine();
  // Covers the path on which no prepared statement is kept between the rounds.
  auto uncached = NewEngine([](db_driver::EngineOptions& o) { o.stmt_cache = 0; });
  auto text = Must(engine_->Query("SELECT " + kColumns + " FROM v ORDER BY id"));
  // The text result is checked against the written-out rows first and then serves as the measure
  // for the prepared ones, so an error common to both protocols is still caught.
  EXPECT_EQ(text.rows, ExpectedRows());
  for (auto& engine : {cached, uncached}) {
    for (int round = 0; round < 2; ++round) {  // the second round reuses a cached statement
      auto prepared = Must(engine->Query("SELECT " + kColumns + " FROM v WHERE id > ? ORDER BY id", {std::int64_t{0}}));
      EXPECT_EQ(prepared.rows, text.rows);
      // Must hold before the loop, which indexes both lists by the same position.
      ASSERT_EQ(prepared.columns.size(), text.columns.size());
      for (std::size_t i = 0; i < text.columns.size(); ++i) {
        EXPECT_EQ(prepared.columns[i].name, text.columns[i].name);
        EXPECT_EQ(prepared.columns[i].type_name, text.columns[i].type_name);
        EXPECT_EQ(prepared.columns[i].is_unsigned, text.columns[i].is_unsigned);
      }
    }
  }
}

TEST_F(EngineValues, ColumnsCarryNamesAndDatabaseTypeNames) {
  Fresh(kTable);
  // The argument sends this through the prepared protocol; the test above shows that text gives
  // the same descriptions. The alias must replace the column's name but leave its type.
  auto rs = Must(engine_->Query("SELECT " + kColumns + ", s AS alias FROM v WHERE id = ?", {std::int64_t{1}}));
  // The sign is separate from the type name: BIGINT UNSIGNED is expected as "BIGINT" with the flag
  // set.
  struct Want {
    const char* name;
    const char* type;
    bool is_unsigned;
  };
  const std::vector<Want> want = {
      {"id", "INT", false},    {"i", "INT", false},        {"u", "BIGINT", true},      {"d", "DECIMAL", false},
      {"f", "FLOAT", false},   {"g", "DOUBLE", false},     {"s", "VARCHAR", false},    {"t", "TEXT", false},
      {"dt", "DATE", false},   {"dtm", "DATETIME", false}, {"ts", "TIMESTAMP", false}, {"tm", "TIME", false},
      {"ti", "TINYINT", true}, {"b", "BIGINT", false},     {"f2", "FLOAT", false},     {"alias", "VARCHAR", false},
  };
  ASSERT_EQ(rs.columns.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(rs.columns[i].name, want[i].name);
    EXPECT_EQ(rs.columns[i].type_name, want[i].type) << want[i].name;
    EXPECT_EQ(rs.columns[i].is_unsigned, want[i].is_unsigned) << want[i].name;
  }
}

TEST_F(EngineValues, ArgumentsAreBoundByTheirType) {
  Fresh();
  // One argument of each kind. Variants are equal only if they hold the same alternative, so -5
  // sent as text and returned as "-5" would fail the comparison. The Secret alone changes its
  // type: it reaches the server as its plain value and comes back as an ordinary string.
  const db_driver::Args args = {
      std::int64_t{-5},       std::numeric_limits<std::uint64_t>::max(), 2.5, std::monostate{}, std::string("text"),
      db_driver::Secret{"pw"}};
  auto rs = Must(engine_->Query("SELECT ?, ?, ?, ?, ?, ?", args));
  ASSERT_EQ(rs.rows.size(), 1u);
  const Row want = {
      std::int64_t{-5}, std::numeric_limits<std::uint64_t>::max(), 2.5, std::monostate{}, std::string("text"),
      std::string("pw")};
  EXPECT_EQ(rs.rows[0], want);
}

}  // namespace
