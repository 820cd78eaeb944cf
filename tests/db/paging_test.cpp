/*
 * Checks the JSON envelopes of the three page shapes, and the errors they answer, against a table
 * of 25 numbered rows. Each case in the table names a statement, a page index and a page size, and
 * Expected builds from it the whole envelope that the answer must equal. Of hands back the routine
 * for a shape on either the engine or an open session, so one list of cases covers both paths. The
 * later tests leave that list for bound arguments, repeated column names, the row cap and the
 * statements that are refused.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data_api/menu.hpp"
#include "data_api/xlsx.hpp"
#include "db/fixture.hpp"
#include "db/page.hpp"
#include "db/query.hpp"
#include "support/held_port.hpp"
#include "support/testdb.hpp"

using Json = nlohmann::json;
using db::Shape;

namespace {

// The order by id fixes which rows a page holds; without it the expected ids would depend on the
// server's row order.
const char* const kAll = "SELECT id, name, note FROM p ORDER BY id";

// A cell text of table p: a letter and the row number ("r3"). Appended, since GCC 12 warns a
// false -Wrestrict on a literal + std::to_string(i).
std::string Cell(char letter, int i) { return std::string(1, letter).append(std::to_string(i)); }

// Rows first..last of table p as the shape answers them (row 1 has a NULL note).
Json MapRows(int first, int last) {
  // An empty page is JSON null in the map shape, while the list shapes answer an empty object or
  // array.
  if (first == 0) return nullptr;
  Json list = Json::array();
  for (int i = first; i <= last; ++i) {
    Json row = {{"id", i}, {"name", Cell('r', i)}};
    // A NULL cell is left out of a map row, so row 1 is expected with id and name only.
    if (i != 1) row["note"] = Cell('n', i);
    list.push_back(row);
  }
  return list;
}

// The list shapes keep a NULL cell as an explicit null, since a cell is matched to its row or
// column by position alone.
Json Note(int i) { return i == 1 ? Json(nullptr) : Json(Cell('n', i)); }

void AddRows(Json& env, Shape shape, int first, int last) {
  if (shape == Shape::kMap) {
    env["list"] = MapRows(first, last);
  } else if (shape == Shape::kList) {
    // Set to an object first, so a page without rows gives {} and not null. The column arrays
    // appear by themselves, because push_back turns a null member into an array.
    env["lists"] = Json::object();
    for (int i = first; first != 0 && i <= last; ++i) {
      env["lists"]["id"].push_back(i);
      env["lists"]["name"].push_back(Cell('r', i));
      env["lists"]["note"].push_back(Note(i));
    }
  } else {
    env["list"] = Json::array();
    // The column names go away together with the rows: an empty page has an empty columnsname.
    env["columnsname"] = first == 0 ? Json::array() : Json{"id", "name", "note"};
    for (int i = first; first != 0 && i <= last; ++i) env["list"].push_back({i, Cell('r', i), Note(i)});
  }
}

// One call and its expected envelope. The offset is a page index from 0, not a row offset: offset
// 2 with count 10 skips 20 rows and expects ids 21 to 25.
struct PageCase {
  const char* label;
  Shape shape;
  std::int64_t offset, count;
  int first, last;  // rows expected (first 0: none)
  std::int64_t total;
  std::int64_t pages, page_num;  // -1: absent
  std::int64_t page_size;
  const char* sql = kAll;
};

Json Expected(const PageCase& c) {
  Json env = {{"total", c.total}, {"code", 0}, {"message", "ok"}, {"pageSize", c.page_size}};
  if (c.pages >= 0) env["pages"] = c.pages;
  // Either field being present brings pageNum in, so only the unpaged map read, with -1 in both,
  // goes without it.
  if (c.page_num >= 0 || c.pages >= 0) env["pageNum"] = c.page_num;
  AddRows(env, c.shape, c.first, c.last);
  return env;
}

const char* const kNone = "SELECT id, name, note FROM p WHERE id > 100";

// With 25 rows and size 10 there are 3 pages, the last one short. pageNum is the index plus one,
// even out of range: index 5 gives 6 and no rows, index -1 gives 0 and the rows of the first page.
// Size 1 is a case apart: total and pages are both 1 however many rows match, even on page 4.
const PageCase kCases[] = {
    {"map all rows", Shape::kMap, 0, 0, 1, 25, 25, -1, -1, 0},
    {"map single row", Shape::kMap, 0, 1, 1, 1, 1, 1, 1, 1},
    {"map single row, page 4", Shape::kMap, 3, 1, 4, 4, 1, 1, 4, 1},
    {"map third page", Shape::kMap, 2, 10, 21, 25, 25, 3, 3, 10},
    {"map past the end", Shape::kMap, 5, 10, 0, 0, 25, 3, 6, 10},
    {"map negative index", Shape::kMap, -1, 10, 1, 10, 25, 3, 0, 10},
    {"map no rows", Shape::kMap, 0, 10, 0, 0, 0, 0, 1, 10, kNone},
    {"map no rows, all", Shape::kMap, 0, 0, 0, 0, 0, -1, -1, 0, kNone},
    {"list third page", Shape::kList, 2, 10, 21, 25, 25, 3, 3, 10},
    {"list size 0 means 1000", Shape::kList, 0, 0, 1, 25, 25, 1, 1, 1000},
    {"list single row", Shape::kList, 0, 1, 1, 1, 1, 1, 1, 1},
    {"list past the end", Shape::kList, 5, 10, 0, 0, 25, 3, 6, 10},
    {"list no rows", Shape::kList, 0, 10, 0, 0, 0, 0, 1, 10, kNone},
    {"listlist second page", Shape::kListList, 1, 10, 11, 20, 25, 3, 2, 10},
    {"listlist size 0 means 1000", Shape::kListList, 0, 0, 1, 25, 25, 1, 1, 1000},
    {"listlist single row", Shape::kListList, 0, 1, 1, 1, 1, 1, 1, 1},
    {"listlist past the end", Shape::kListList, 5, 10, 0, 0, 25, 3, 6, 10},
};

using Routine = std::function<e::Result<Json>(const std::string&, std::int64_t, std::int64_t, const db_driver::Args&)>;

class Paging : public restful_test::DbTest {
 protected:
  // Rows 2 to 25 are appended to one INSERT, for example ,(2,'r2','n2'). The texts must match
  // Cell, from which the expected rows are built.
  void SetUp() override {
    std::string insert = "INSERT INTO p VALUES (1,'r1',NULL)";
    for (int i = 2; i <= 25; ++i) {
      insert.append(",(").append(std::to_string(i)).append(",'").append(Cell('r', i));
      insert.append("','").append(Cell('n', i)).append("')");
    }
    Open({"CREATE TABLE p (id INT PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(20) NULL)", insert});
  }

  // The routine of the shape, on the engine or on the session.
  Routine Of(Shape shape, db_driver::Session* s) {
    using namespace db;
    // A null session selects the engine routines. The returned function keeps the fixture or the
    // session by pointer, so it must not outlive them.
    if (!s) {
      auto e = shape == Shape::kMap ? QueryByMap : shape == Shape::kList ? QueryByList : QueryByListList;
      return [this, e](const std::string& sql, std::int64_t o, std::int64_t c, const db_driver::Args& a) {
        return e(engine(), sql, o, c, a);
      };
    }
    auto t = shape == Shape::kMap ? QueryByMapT : shape == Shape::kList ? QueryByListT : QueryByListListT;
    return [s, t](const std::string& sql, std::int64_t o, std::int64_t c, const db_driver::Args& a) {
      return t(*s, sql, o, c, a);
    };
  }
};

TEST_F(Paging, EnvelopesOnEngineAndSession) {
  auto session = Session();
  // A true status holds an error, so ASSERT_FALSE demands that the transaction began. The session
  // cases then all run inside it.
  ASSERT_FALSE(session.Begin());
  for (const auto& c : kCases) {
    for (db_driver::Session* s : {static_cast<db_driver::Session*>(nullptr), &session}) {
      auto got = Of(c.shape, s)(c.sql, c.offset, c.count, {});
      ASSERT_TRUE(got.ok()) << c.label << ": " << got.error().message;
      EXPECT_EQ(*got, Expected(c)) << c.label << (s ? " (session)" : " (engine)");
    }
  }
}

// The semicolon rule covers the statement text only. The second argument matches no row, so r2
// alone comes back and the total is 1.
TEST_F(Paging, ArgumentsAreBoundAndMayHoldSemicolons) {
  auto got = db::QueryByMap(engine(), "SELECT id, name FROM p WHERE name = ? OR name = ? ORDER BY id", 0, 10,
                            {std::string("r2"), std::string("x;y")});
  ASSERT_TRUE(got.ok()) << got.error().message;
  EXPECT_EQ((*got)["list"], Json::parse(R"([{"id":2,"name":"r2"}])"));
  EXPECT_EQ((*got)["total"], 1);
}

// The value 2 of the last column replaces the 1 but takes the place of the first a, so the names
// stay a, b.
TEST_F(Paging, LaterColumnOfTheSameNameStands) {
  const std::string sql = "SELECT 1 AS a, 'x' AS b, 2 AS a";
  auto map = db::QueryByMap(engine(), sql, 0, 0, {});
  auto list = db::QueryByList(engine(), sql, 0, 1, {});  // no count query: a derived table refuses the duplicate
  auto listlist = db::QueryByListList(engine(), sql, 0, 1, {});
  ASSERT_TRUE(map.ok() && list.ok() && listlist.ok());
  EXPECT_EQ((*map)["list"], Json::parse(R"([{"a":2,"b":"x"}])"));
  EXPECT_EQ((*list)["lists"], Json::parse(R"({"a":[2],"b":["x"]})"));
  EXPECT_EQ((*listlist)["columnsname"], Json::parse(R"(["a","b"])"));
  EXPECT_EQ((*listlist)["list"], Json::parse(R"([[2,"x"]])"));
}

// Of 1200 rows the page holds 1000, but total still counts them all, which makes 2 pages.
TEST_F(Paging, ListShapesCapAnUnpagedReadAt1000Rows) {
  std::string insert = "INSERT INTO big VALUES (1)";
  for (int i = 2; i <= 1200; ++i) insert += ",(" + std::to_string(i) + ")";
  Admin({"CREATE TABLE big (n INT PRIMARY KEY)", insert});
  const std::string many = "SELECT n FROM big ORDER BY n";
  auto session = Session();
  for (Shape shape : {Shape::kList, Shape::kListList}) {
    auto got = Of(shape, &session)(many, 0, 0, {});
    ASSERT_TRUE(got.ok()) << got.error().message;
    const auto& rows = shape == Shape::kList ? (*got)["lists"]["n"] : (*got)["list"];
    EXPECT_EQ(rows.size(), 1000u);
    EXPECT_EQ((*got)["total"], 1200);
    EXPECT_EQ((*got)["pages"], 2);
    EXPECT_EQ((*got)["pageSize"], 1000);
  }
}

// 1064 is MySQL's syntax error: the negative size is not corrected beforehand but reaches the
// server, in all three shapes.
TEST_F(Paging, NegativePageSizeGivesTheDatabaseError) {
  for (Shape shape : {Shape::kMap, Shape::kList, Shape::kListList}) {
    auto got = Of(shape, nullptr)(kAll, 0, -1, {});
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().code, 1064u) << got.error().message;
  }
}

TEST_F(Paging, SemicolonIsRefusedByEveryRoutineBeforeTheDatabase) {
  auto options = testdb::Options(schema_);  // nothing may reach a database
  // With the socket path cleared, a connection could only go to the refusing port, and would fail
  // with a message other than the expected one.
  options.unix_socket.clear();
  const testsupport::HeldPort refusing(testsupport::HeldPort::Use::kRefusing);
  options.port = refusing.port();
  auto unreachable = db_driver::Engine::Create(options).value();
  db_driver::Engine& engine = *unreachable;
  const std::string sql = "SELECT 'a;b'";
  std::vector<e::Error> errors;
  // An ASSERT in a lambda leaves only the lambda. A routine that wrongly succeeds therefore adds
  // no error, and the count of 6 at the end shows it too.
  auto keep = [&](const auto& r) {
    ASSERT_FALSE(r.ok());
    errors.push_back(r.error());
  };
  keep(db::QueryByMap(engine, sql, 0, 10, {}));
  keep(db::QueryByList(engine, sql, 0, 10, {}));
  keep(db::QueryByListList(engine, sql, 0, 10, {}));
  keep(db::ExecQuery(engine, sql, {}));
  keep(data_api::QueryByMapMenu(engine, sql, 0, 0, {}));
  keep(data_api::QueryByXlsx(engine, sql, {}));
  for (const auto& e : errors) EXPECT_EQ(e.message, "can not have ;");
  EXPECT_EQ(errors.size(), 6u);
}

TEST_F(Paging, SemicolonIsRefusedOnTheSession) {
  auto session = Session();
  // The semicolon stands in an SQL comment and is refused all the same, as the one inside a
  // literal is.
  const std::string sql = "SELECT 1 -- ;";
  for (Shape shape : {Shape::kMap, Shape::kList, Shape::kListList}) {
    auto got = Of(shape, &session)(sql, 0, 10, {});
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().message, "can not have ;");
  }
  auto exec = db::ExecQueryT(session, sql, {});
  ASSERT_FALSE(exec.ok());
  EXPECT_EQ(exec.error().message, "can not have ;");
}

// The captured output is compared whole, so the failure must be printed exactly once, with the
// prefix s1.
TEST_F(Paging, FailingCountQueryIsPrintedByTheMapShape) {
  testing::internal::CaptureStdout();
  auto got = db::QueryByMap(engine(), "SELECT nothing FROM p", 0, 10, {});
  const auto out = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(out, "s1 " + got.error().message + "\n");
}

}  // namespace
