/*
 * Checks how database cells turn into JSON rows, workbook text and typed values. The TypedRow
 * tests start from a single row with columns of many types, NULL and the zero date among them, and
 * compare the exact output of different readers: a decimal is text in map and list rows, a number
 * in tree rows and exponent text in a workbook. The later tests call getValue, toFixed and
 * DefaultText without a database. Dates are rendered in the process's time zone, so the tests that
 * print them set TZ first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "data_api/default_text.hpp"
#include "data_api/getvalue.hpp"
#include "data_api/menu.hpp"
#include "data_api/read_xlsx.hpp"
#include "data_api/xlsx.hpp"
#include "db/fixture.hpp"
#include "db/query.hpp"
#include "db_driver/deadline.hpp"
#include "json/writer.hpp"
#include "support/row_lock.hpp"

using Json = nlohmann::json;

namespace {

// The column order is not alphabetical, so select order and sorted JSON keys can be told apart.
// ORDER BY fixes the row order when a test adds more rows.
const char* const kTyped = "SELECT id, i, bu, d, f, db, v, dt, dtt, ts, tm, n, zd FROM typed ORDER BY id";

class TypedRow : public restful_test::DbTest {
 protected:
  void SetUp() override {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    // bu holds the largest unsigned 64-bit value, which a signed conversion would not keep, and zd
    // the zero date, which the readers treat like NULL.
    Open(
        {"CREATE TABLE typed (id INT PRIMARY KEY, i INT, bu BIGINT UNSIGNED, d DECIMAL(12,2), f FLOAT, "
         "db DOUBLE, v VARCHAR(20), dt DATE, dtt DATETIME(6), ts TIMESTAMP NULL DEFAULT NULL, tm TIME, "
         "n INT NULL, zd DATE NULL)",
         "INSERT INTO typed VALUES (1, -7, 18446744073709551615, 1234567.89, 1.5, 2000000, 'a<b&c', "
         "'2024-03-05', '2024-03-05 06:07:08.5', '2024-03-05 06:07:08', '12:34:56', NULL, '0000-00-00')"});
  }
};

// Map rows leave out NULL columns, so n and zd are absent. The decimal stays text and keeps its
// digits, and the writer turns < and & into Unicode escapes.
const char* const kMapRow =
    R"({"bu":18446744073709551615,"d":"1234567.89","db":2000000,"dt":"2024-03-05T00:00:00+08:00",)"
    R"("dtt":"2024-03-05T06:07:08.5+08:00","f":1.5,"i":-7,"id":1,"tm":"12:34:56",)"
    R"("ts":"2024-03-05T06:07:08+08:00","v":"a\u003cb\u0026c"})";

TEST_F(TypedRow, MapShapeOnEngineAndOnSessionWithAndWithoutArguments) {
  auto session = Session();
  const std::string with_arg = std::string(kTyped).replace(std::string(kTyped).find(" ORDER"), 0, " WHERE id = ?");
  std::vector<e::Result<Json>> got;
  // Engine and session, each without and with an argument, have to give the same text; the id is
  // bound once as an integer and once as a string.
  got.push_back(db::QueryByMap(*engine_, kTyped, 0, 0, {}));
  got.push_back(db::QueryByMap(*engine_, with_arg, 0, 0, {std::int64_t{1}}));
  got.push_back(db::QueryByMapT(session, kTyped, 0, 0, {}));
  got.push_back(db::QueryByMapT(session, with_arg, 0, 0, {std::string("1")}));
  for (auto& g : got) {
    ASSERT_TRUE(g.ok()) << g.error().message;
    EXPECT_EQ(json::Write((*g)["list"][0]), kMapRow);
  }
}

TEST_F(TypedRow, ListShapesKeepEveryColumnInSelectOrder) {
  // Here NULLs stay as null: each column is an array, and a dropped entry would shift the values
  // of later rows.
  auto lists = db::QueryByList(*engine_, kTyped, 0, 10, {});
  ASSERT_TRUE(lists.ok()) << lists.error().message;
  EXPECT_EQ(json::Write((*lists)["lists"]),
            R"({"bu":[18446744073709551615],"d":["1234567.89"],"db":[2000000],"dt":["2024-03-05T00:00:00+08:00"],)"
            R"("dtt":["2024-03-05T06:07:08.5+08:00"],"f":[1.5],"i":[-7],"id":[1],"n":[null],"tm":["12:34:56"],)"
            R"("ts":["2024-03-05T06:07:08+08:00"],"v":["a\u003cb\u0026c"],"zd":[null]})");
  auto listlist = db::QueryByListList(*engine_, kTyped, 0, 10, {});
  ASSERT_TRUE(listlist.ok()) << listlist.error().message;
  EXPECT_EQ(json::Write((*listlist)["columnsname"]),
            R"(["id","i","bu","d","f","db","v","dt","dtt","ts","tm","n","zd"])");
  EXPECT_EQ(json::Write((*listlist)["list"]),
            R"([[1,-7,18446744073709551615,"1234567.89",1.5,2000000,"a\u003cb\u0026c","2024-03-05T00:00:00+08:00",)"
            R"("2024-03-05T06:07:08.5+08:00","2024-03-05T06:07:08+08:00","12:34:56",null,null]])");
}

TEST_F(TypedRow, TreeRowsConvertByType) {
  auto tree = data_api::QueryByMapMenu(*engine_, kTyped, 0, 0, {});
  ASSERT_TRUE(tree.ok()) << tree.error().message;
  EXPECT_EQ(json::Write(*tree),
            R"([{"bu":18446744073709551615,"d":1234567.89,"db":2000000,"dt":"2024-03-05T00:00:00+08:00",)"
            R"("dtt":"2024-03-05T06:07:08.5+08:00","f":1.5,"i":-7,"id":1,"n":null,"tm":"12:34:56",)"
            R"("ts":"2024-03-05T06:07:08+08:00","v":"a\u003cb\u0026c","zd":null}])");
}

TEST_F(TypedRow, WorkbookHoldsTextCells) {
  // Cells are written as strings, numbers included. Large floating values take an exponent, so
  // 1234567.89 becomes 1.23456789e+06, and NULL leaves its cell without a value.
  auto book = data_api::QueryByXlsx(*engine_, kTyped, {});
  ASSERT_TRUE(book.ok()) << book.error().message;
  const auto read = restful_test::ReadWorkbook(book->path());
  ASSERT_TRUE(read.is_object()) << read;
  EXPECT_EQ(read["sheets"], Json({"Sheet1"}));
  EXPECT_EQ(read["types"], Json({"str"}));
  EXPECT_EQ(read["rows"], Json::parse(R"([
    ["id","i","bu","d","f","db","v","dt","dtt","ts","tm","n","zd"],
    ["1","-7","18446744073709551615","1.23456789e+06","1.5","2e+06","a<b&c","2024-03-05 00:00:00 +0800 CST",
     "2024-03-05 06:07:08.5 +0800 CST","2024-03-05 06:07:08 +0800 CST","12:34:56",null,null]])"));
}

TEST_F(TypedRow, WorkbookFileGoesWithItsHandle) {
  std::filesystem::path path;
  {
    auto book = data_api::QueryByXlsx(*engine_, kTyped, {});
    ASSERT_TRUE(book.ok()) << book.error().message;
    path = book->path();
    EXPECT_GT(book->size(), 0u);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(TypedRow, TreeAndWorkbookOfAnEmptyResult) {
  const std::string none = "SELECT id, v FROM typed WHERE id > ?";
  auto tree = data_api::QueryByMapMenu(*engine_, none, 0, 0, {std::int64_t{5}});
  ASSERT_TRUE(tree.ok()) << tree.error().message;
  EXPECT_EQ(json::Write(*tree), "[]");
  auto book = data_api::QueryByXlsx(*engine_, none, {std::int64_t{5}});
  ASSERT_TRUE(book.ok()) << book.error().message;
  EXPECT_EQ(restful_test::ReadWorkbook(book->path())["rows"], Json::parse(R"([["id","v"]])"));
}

TEST_F(TypedRow, WorkbookCutsTextsAtTheCellLimit) {
  // Both texts exceed the 32767 characters a cell can hold. The second takes three bytes a
  // character in UTF-8, so its remaining 32767 characters, 98301 bytes, show that the cut counts
  // characters and falls between them.
  auto book = data_api::QueryByXlsx(*engine_, "SELECT REPEAT('x', 40000) AS big, REPEAT('备', 33000) AS wide", {});
  ASSERT_TRUE(book.ok()) << book.error().message;
  const auto rows = restful_test::ReadWorkbook(book->path())["rows"];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0], std::string(32767, 'x'));
  std::string wide;
  for (int i = 0; i < 32767; ++i) wide += "备";
  EXPECT_EQ(rows[1][1], wide);
}

// A result the sheet cannot hold gives no workbook but an error naming the limit: small limits
// here, and the real column limit once.
TEST_F(TypedRow, WorkbookOfAResultPastTheSheetsLimitsIsRefused) {
  Admin({"INSERT INTO typed (id) VALUES (2), (3), (4)"});
  const auto Columns = [](int n) {
    std::string sql = "SELECT 1";
    for (int i = 1; i < n; ++i) sql += ",1";
    return sql;
  };
  struct Case {
    const char* what;
    std::string sql;
    // The first limit counts rows with the header, the second columns. typed has four rows here,
    // so {5, 3} just fits and {4, 3} leaves room for three; {} takes the default limits.
    workbook::SheetLimits limits;
    std::string error;                  // empty: a workbook of every row
    std::size_t rows = 0, columns = 0;  // the rows read back, the header's among them
  } cases[] = {
      {"rows up to the limit", "SELECT id FROM typed ORDER BY id DESC", {5, 3}, "", 5, 1},
      {"a row past it",
       "SELECT id FROM typed",
       {4, 3},
       "the result has more than the 3 rows a sheet holds below its header"},
      {"columns up to the limit", "SELECT 3, 2, 1", {5, 3}, "", 2, 3},
      {"a column past it", "SELECT 4, 3, 2, 1", {5, 3}, "the result has 4 columns, more than the 3 a sheet holds"},
      {"16384 columns", Columns(16384), {}, "", 2, 16384},
      {"16385 columns", Columns(16385), {}, "the result has 16385 columns, more than the 16384 a sheet holds"},
  };
  for (const auto& c : cases) {
    auto book = data_api::QueryByXlsx(*engine_, c.sql, {}, c.limits);
    if (!c.error.empty()) {
      ASSERT_FALSE(book.ok()) << c.what;
      EXPECT_EQ(book.error().message, c.error) << c.what;
      continue;
    }
    ASSERT_TRUE(book.ok()) << c.what << ": " << book.error().message;
    const auto rows = restful_test::ReadWorkbook(book->path())["rows"];
    ASSERT_EQ(rows.size(), c.rows) << c.what;
    EXPECT_EQ(rows.back().size(), c.columns) << c.what;
    // The queries put 1 in the last row or the last column, so this shows that the end of the
    // result was written.
    EXPECT_EQ(rows.back().back(), "1") << c.what;
  }
}

// Once a result has more rows than the sheet holds the answer is decided: the rest of a result
// of 30 GB is not read, and the statement does not run on at the server. (Reading on would take
// minutes: the request's deadline ends it sooner.)
TEST_F(TypedRow, WorkbookOfAHugeResultStopsReadingAtTheLimit) {
  const auto start = std::chrono::steady_clock::now();
  db_driver::RequestDeadline request;
  // seq_1_to_100000000 is a virtual table of MariaDB's sequence engine, so the huge result needs
  // no stored rows. A limit of 1001 leaves 1000 below the header.
  auto book =
      data_api::QueryByXlsx(*engine_, "SELECT seq, REPEAT('x', 300) AS pad FROM seq_1_to_100000000", {}, {1001, 3});
  ASSERT_FALSE(book.ok());
  EXPECT_EQ(book.error().message, "the result has more than the 1000 rows a sheet holds below its header");
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5);
  EXPECT_EQ(testdb::StillRunning(schema_, "SELECT seq"), 0);
}

TEST_F(TypedRow, FailingStatementGivesNoWorkbook) {
  auto book = data_api::QueryByXlsx(*engine_, "SELECT nothing FROM typed", {});
  ASSERT_FALSE(book.ok());
  EXPECT_EQ(book.error().code, 1054u);
}

TEST_F(TypedRow, TreeLimitClause) {
  Admin({"INSERT INTO typed (id) VALUES (2), (3), (4)"});
  // Count 0 means no limit, a negative offset counts as 0, and a count past the end returns what
  // is left: {3, 10} gives row 4 alone.
  struct Case {
    std::int64_t offset, count;
    std::vector<int> ids;
  } cases[] = {{0, 0, {1, 2, 3, 4}}, {1, 2, {2, 3}}, {-5, 2, {1, 2}}, {3, 10, {4}}};
  for (const auto& c : cases) {
    auto tree = data_api::QueryByMapMenu(*engine_, "SELECT id FROM typed ORDER BY id", c.offset, c.count, {});
    ASSERT_TRUE(tree.ok()) << tree.error().message;
    std::vector<int> ids;
    for (const auto& row : *tree) ids.push_back(row["id"].get<int>());
    EXPECT_EQ(ids, c.ids) << c.offset << "," << c.count;
  }
}

// getValue of texts, by type name.
struct ValueCase {
  const char* text;
  const char* type;
  data_api::Value want;
};

// Unparsable numbers, trailing characters included, give 0 instead of an error. Whole numbers
// become signed where they fit, unsigned above that, and clamp at the ends: twenty nines give the
// largest unsigned value, the negative counterpart the smallest signed one. VARCHAR and TIME keep
// their text, so 0012 keeps its zeros.
const ValueCase kValueCases[] = {
    {"12.50", "DECIMAL", 12.5},
    {"0.1", "DECIMAL", 0.1},
    {"1500", "DOUBLE", 1500.0},
    {"7070707.07", "DECIMAL", 7070707.07},
    {"1234567.89", "DECIMAL", 1234567.89},
    {"-0.125", "FLOAT", -0.125},
    {"1.5e+20", "DOUBLE", 1.5e20},
    {"abc", "DECIMAL", 0.0},
    {"3000000000", "BIGINT", std::int64_t{3000000000}},
    {"-42", "INT", std::int64_t{-42}},
    {"+7", "INT", std::int64_t{7}},
    {"12x", "INT", std::int64_t{0}},
    {"", "INT", std::int64_t{0}},
    {"18446744073709551615", "BIGINT", std::uint64_t{18446744073709551615u}},
    {"99999999999999999999", "BIGINT", std::numeric_limits<std::uint64_t>::max()},
    {"-99999999999999999999", "BIGINT", std::numeric_limits<std::int64_t>::min()},
    {"True", "BOOL", true},
    {"1", "BOOL", true},
    {"yes", "BOOL", false},
    {"0012", "VARCHAR", std::string("0012")},
    {"12:34:56", "TIME", std::string("12:34:56")},
};

TEST(GetValue, TextsConvertByTypeName) {
  for (const auto& c : kValueCases)
    EXPECT_EQ(data_api::getValue(db_driver::Cell(std::string(c.text)), c.type), c.want) << c.text << " " << c.type;
}

TEST(GetValue, TypedValuesPassUnchangedExceptTheZeroDate) {
  const db_driver::LocalDateTime t{2024, 3, 5, 6, 7, 8, 0};
  // A cell that is already typed ignores the type name: an integer labelled VARCHAR stays an
  // integer. The exception is a date-time with all fields zero, which becomes the empty value.
  EXPECT_EQ(data_api::getValue(db_driver::Cell(std::int64_t{5}), "VARCHAR"), data_api::Value(std::int64_t{5}));
  EXPECT_EQ(data_api::getValue(db_driver::Cell(2.25), "DECIMAL"), data_api::Value(2.25));
  EXPECT_EQ(data_api::getValue(db_driver::Cell(t), "DATETIME"), data_api::Value(t));
  EXPECT_EQ(data_api::getValue(db_driver::Cell(), "INT"), data_api::Value());
  EXPECT_EQ(data_api::getValue(db_driver::Cell(db_driver::LocalDateTime{}), "DATE"), data_api::Value());
}

TEST(ToFixed, RoundsHalfAwayFromZeroAndNeverOverflows) {
  // 0.125 lies halfway between 0.12 and 0.13 and goes away from zero to 0.13. 1e19 is beyond a
  // signed 64-bit integer, and ten to the power 400 is beyond a double, so such inputs come back
  // unchanged.
  struct Case {
    double num;
    int decimals;
    double want;
  } cases[] = {
      {2.5, 0, 3}, {-2.5, 0, -3},   {0.125, 2, 0.13},  {-0.125, 2, -0.13},  {1.005, 0, 1},   {12.5, 1, 12.5},
      {0, 3, 0},   {1e19, 0, 1e19}, {-1e19, 0, -1e19}, {1.5e20, 4, 1.5e20}, {0.5, 400, 0.5}, {9.2e18, 0, 9.2e18},
  };
  for (const auto& c : cases) EXPECT_EQ(data_api::toFixed(c.num, c.decimals), c.want) << c.num << " " << c.decimals;
  // NaN compares unequal to itself, so it cannot sit in the table.
  EXPECT_TRUE(std::isnan(data_api::toFixed(std::nan(""), 2)));
}

TEST(DefaultText, CellTexts) {
  // This test does not use the TypedRow fixture and has to set the zone itself.
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  // The type decides the form: the integer -2000000 stays in digits while the double 2000000.0
  // becomes 2e+06. Doubles switch to an exponent somewhere between 123456.5 and 2000000.0, and
  // again below 0.0001. Fractions of a second lose trailing zeros, 250000 microseconds giving .25,
  // and disappear at zero.
  struct Case {
    data_api::Value v;
    const char* want;
  } cases[] = {
      {std::int64_t{-2000000}, "-2000000"},
      {std::uint64_t{18446744073709551615u}, "18446744073709551615"},
      {2000000.0, "2e+06"},
      {2718281.5, "2.7182815e+06"},
      {123456.5, "123456.5"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {12.5, "12.5"},
      {1e21, "1e+21"},
      {0.0, "0"},
      {true, "true"},
      {false, "false"},
      {std::string("text"), "text"},
      {db_driver::LocalDateTime{2024, 3, 5, 6, 7, 8, 250000}, "2024-03-05 06:07:08.25 +0800 CST"},
      {db_driver::LocalDateTime{2024, 3, 5, 0, 0, 0, 0}, "2024-03-05 00:00:00 +0800 CST"},
      {std::monostate{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(data_api::DefaultText(c.v), c.want);
}

}  // namespace
