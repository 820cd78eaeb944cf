// Row conversion and JSON writing of a paging envelope: a 1000-row page of 20 mixed columns.
// With EQUIPMENT_TEST_DB_* set (as scripts/test.sh sets them), also the database side: the same
// page read from MariaDB, and the routines with the per-connection prepared-statement cache on
// and off.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <stdexcept>

#include "db/page.hpp"
#include "db/query.hpp"
#include "db/statement_store.hpp"
#include "json/writer.hpp"
#include "setting/setting.hpp"

namespace {

// The cells of a row stand in the order of the types array, which is also the order of
// kWideColumns; a column added in one place has to be added in the others. Columns 5 and 19 are
// NULL throughout, and the DECIMAL and TIME values are text.
db_driver::ResultSet MixedPage(int rows) {
  db_driver::ResultSet rs;
  const char* types[] = {"INT",     "BIGINT",  "INT",      "VARCHAR",  "VARCHAR", "VARCHAR", "DECIMAL",
                         "DECIMAL", "DOUBLE",  "FLOAT",    "DATETIME", "DATE",    "VARCHAR", "INT",
                         "TIME",    "VARCHAR", "DATETIME", "BIGINT",   "DOUBLE",  "VARCHAR"};
  for (int c = 0; c < 20; ++c) rs.columns.push_back({"column_" + std::to_string(c), types[c], false});
  for (int r = 0; r < rows; ++r) {
    // The remainders keep the date valid for any row: the day stays within 1 to 28, so February
    // needs no special case. Row 30 gives 2024-07-03 06:30:30.
    const db_driver::LocalDateTime t{2024, 1 + r % 12, 1 + r % 28, r % 24, r % 60, r % 60, 0};
    // Spelling out std::int64_t picks the integer alternative of the cell, whatever the type of
    // the expression inside.
    rs.rows.push_back({std::int64_t{r},
                       std::int64_t{1000000000LL + r},
                       std::int64_t{r % 7},
                       "equipment " + std::to_string(r),
                       "pasture <north> & south",
                       std::monostate{},
                       std::to_string(r) + ".25",
                       "1234567.89",
                       r * 1.5,
                       0.1 * r,
                       t,
                       db_driver::LocalDateTime{2024, 3, 5, 0, 0, 0, 0},
                       "备件",
                       std::int64_t{-r},
                       "12:34:56",
                       std::string(40, 'x'),
                       t,
                       std::int64_t{r} * 1000003,
                       2e6 + r,
                       std::monostate{}});
  }
  return rs;
}

template <db::Shape kShape>
void BM_PageToJson(benchmark::State& state) {
  // Built once outside the loop, so making the page is not timed and each iteration converts equal
  // rows.
  const auto page = MixedPage(1000);
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The copy stands for the rows the engine hands over (about a tenth of the time).
    auto env = db::Envelope(kShape, db_driver::ResultSet(page), 25000, {0, 1000});
    auto text = json::Write(env);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  // Counting 1000 items per iteration makes the report show rows per second beside the time per
  // page.
  state.SetItemsProcessed(state.iterations() * 1000);
  // A plain counter, not a rate: the length of the last text written, which lets the shapes be
  // compared by output size as well as by time.
  state.counters["bytes"] = static_cast<double>(bytes);
}

// These macros register before main runs, so the in-memory benchmarks are there with or without a
// database.
BENCHMARK(BM_PageToJson<db::Shape::kMap>)->Name("PageToJson/map")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageToJson<db::Shape::kList>)->Name("PageToJson/list")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageToJson<db::Shape::kListList>)->Name("PageToJson/listlist")->Unit(benchmark::kMicrosecond);

// The map envelope written straight from the rows, without the value tree.
void BM_PageMapText(benchmark::State& state) {
  // Same page, total and range as PageToJson/map, and the same copy of the rows inside the loop,
  // so the difference between the two times is the cost of going through the value tree.
  const auto page = MixedPage(1000);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto text = db::MapEnvelopeText(db_driver::ResultSet(page), 25000, {0, 1000});
    bytes = text.text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_PageMapText)->Name("PageToText/map")->Unit(benchmark::kMicrosecond);

// The envelope alone, made and dropped without being written: the share of the value tree.
template <db::Shape kShape>
void BM_PageEnvelope(benchmark::State& state) {
  const auto page = MixedPage(1000);
  for (auto _ : state) {
    // The envelope dies at the end of the loop body, so freeing the tree is timed along with
    // building it. Taking this time from PageToJson of the same shape leaves roughly the cost of
    // writing the text.
    auto env = db::Envelope(kShape, db_driver::ResultSet(page), 25000, {0, 1000});
    benchmark::DoNotOptimize(env);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

BENCHMARK(BM_PageEnvelope<db::Shape::kMap>)->Name("PageEnvelope/map")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageEnvelope<db::Shape::kList>)->Name("PageEnvelope/list")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageEnvelope<db::Shape::kListList>)->Name("PageEnvelope/listlist")->Unit(benchmark::kMicrosecond);

// The date-time text of the JSON writer, a large share of a page's cost.
void BM_Rfc3339(benchmark::State& state) {
  const db_driver::LocalDateTime t{2024, 3, 5, 6, 7, 8, 0};
  for (auto _ : state) {
    auto text = json::FormatRfc3339(t);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_Rfc3339)->Name("FormatRfc3339");

// --- database side ---

const char* const kSchema = "bench_statements";
// The same twenty types in the same order as MixedPage. The wide table puts an id in front, so
// SELECT * returns 21 columns.
const char* const kWideColumns =
    "c0 INT, c1 BIGINT, c2 INT, c3 VARCHAR(40), c4 VARCHAR(40), c5 VARCHAR(40), c6 DECIMAL(12,2), "
    "c7 DECIMAL(12,2), c8 DOUBLE, c9 FLOAT, c10 DATETIME, c11 DATE, c12 VARCHAR(20), c13 INT, c14 TIME, "
    "c15 VARCHAR(60), c16 DATETIME, c17 BIGINT, c18 DOUBLE, c19 VARCHAR(20)";

std::string Env(const char* name, const char* fallback = "") {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

// The database is the benchmark's own schema and not one taken from the environment, because
// CreateSchema drops and rebuilds it. A stmt_cache of 0 turns the prepared-statement cache off.
db_driver::EngineOptions Options(int stmt_cache) {
  db_driver::EngineOptions o;
  o.user = Env("EQUIPMENT_TEST_DB_USER", "equipment");
  o.password = Env("EQUIPMENT_TEST_DB_PASSWORD");
  o.host = Env("EQUIPMENT_TEST_DB_HOST", "127.0.0.1");
  o.port = static_cast<unsigned>(std::atoi(Env("EQUIPMENT_TEST_DB_PORT", "3306").c_str()));
  o.database = kSchema;
  o.stmt_cache = stmt_cache;
  return o;
}

void CreateSchema() {
  auto o = Options(0);
  // Connects without a default database, since the schema may not exist yet.
  o.database = "";
  auto admin = db_driver::Engine::Create(o).value();
  // One session runs the whole list: USE holds for its connection, and the CREATE TABLE and INSERT
  // statements after it name their tables without a schema.
  auto s = admin->Open().value();
  // The order matters: a schema left by an earlier run is dropped first, and each table exists
  // before it is filled. In wide, c2 is n % 7, so a bound value from 0 to 6 matches 142 or 143 of
  // the 1000 rows, far more than a page of 10. The table apisql gets the names name1 to name200,
  // which BM_StatementLookup cycles through.
  for (const std::string& sql : {
           std::string("DROP DATABASE IF EXISTS ") + kSchema,
           std::string("CREATE DATABASE ") + kSchema,
           std::string("USE ") + kSchema,
           std::string("CREATE TABLE wide (id INT PRIMARY KEY, ") + kWideColumns + ")",
           std::string("INSERT INTO wide WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < "
                       "1000) SELECT n, n, n * 1000003, n % 7, CONCAT('equipment ', n), 'pasture <north> & south', "
                       "NULL, n + 0.25, 1234567.89, n * 1.5, n * 0.1, NOW(), CURDATE(), '备件', -n, '12:34:56', "
                       "REPEAT('x', 40), NOW(), n * 1000003, 2e6 + n, NULL FROM s"),
           std::string("CREATE TABLE apisql (id INT AUTO_INCREMENT PRIMARY KEY, sqlname VARCHAR(100), sqlstr TEXT, "
                       "params VARCHAR(1000), enable INT, KEY (sqlname))"),
           std::string("INSERT INTO apisql (sqlname, sqlstr, params, enable) WITH RECURSIVE s(n) AS (SELECT 1 "
                       "UNION ALL SELECT n + 1 FROM s WHERE n < 200) SELECT CONCAT('name', n), "
                       "CONCAT('SELECT * FROM wide WHERE c2 = ? LIMIT ', n), 'c2', 1 FROM s"),
       }) {
    auto r = s.Exec(sql);
    // Throwing here ends the program before the first benchmark, so nothing is timed on a
    // half-filled schema. The message carries the statement that failed.
    if (!r.ok()) throw std::runtime_error(sql + ": " + r.error().message);
  }
}

// A store over an engine with the statement cache on (64) or off (0), the apisql cache not consulted.
std::unique_ptr<db::StatementStore> UseEngine(int stmt_cache) {
  // A new engine for each call, so a run with the cache off doesn't inherit connections or
  // prepared statements from a run with it on.
  return std::make_unique<db::StatementStore>(db_driver::Engine::Create(Options(stmt_cache)).value(),
                                              db::StatementOptions{.cache_apisql = false, .show_getsql_log = false});
}

void BM_DatabasePage(benchmark::State& state) {
  // range(0) is the Arg set at registration, 64 or 0. The engine is made before the loop and so is
  // not timed.
  auto store = UseEngine(static_cast<int>(state.range(0)));
  // The ids run from 1 to 1000, so a bound 0 selects the whole table and the 1000 items counted
  // below match the rows read.
  const std::string sql = "SELECT * FROM wide WHERE id > ? ORDER BY id LIMIT 1000";
  for (auto _ : state) {
    auto rs = store->engine().Query(sql, {std::int64_t{0}});
    if (!rs.ok()) state.SkipWithError(rs.error().message.c_str());
    benchmark::DoNotOptimize(rs);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_StatementLookup(benchmark::State& state) {
  auto store = UseEngine(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    // Walks through the 200 stored names and starts again: i = 0 asks for name1, i = 199 for
    // name200, i = 200 for name1. A missing name or an empty statement marks the run as failed, so
    // a quick miss can't pass for a quick lookup.
    auto found = store->GetSqlByNameDB("name" + std::to_string(1 + i++ % 200));
    if (!found || found->sqlstr.empty()) state.SkipWithError("not found");
    benchmark::DoNotOptimize(found);
  }
}

void BM_QueryByMapPage(benchmark::State& state) {
  auto store = UseEngine(static_cast<int>(state.range(0)));
  // Four narrow columns and ten rows, so the fixed cost per call weighs more here than in the
  // 1000-row pages, where the rows dominate.
  const std::string sql = "SELECT id, c3, c6, c10 FROM wide WHERE c2 = ? ORDER BY id";
  int i = 0;
  for (auto _ : state) {
    auto page = db::QueryByMap(store->engine(), sql, i++ % 5, 10, {std::to_string(i % 7)});
    if (!page.ok()) state.SkipWithError(page.error().message.c_str());
    benchmark::DoNotOptimize(page);
  }
}

void BM_QueryByMapFullPage(benchmark::State& state) {
  auto store = UseEngine(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto page =
        db::QueryByMap(store->engine(), "SELECT * FROM wide WHERE id > ? ORDER BY id", 0, 1000, {std::int64_t{0}});
    if (!page.ok()) state.SkipWithError(page.error().message.c_str());
    // Writing the JSON belongs to the measured work: BM_QueryByMapTextFullPage runs the same query
    // and already gets text back, so both end with the finished text.
    auto text = json::Write(*page);
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_QueryByMapTextFullPage(benchmark::State& state) {
  auto store = UseEngine(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto page =
        db::QueryByMapText(store->engine(), "SELECT * FROM wide WHERE id > ? ORDER BY id", 0, 1000, {std::int64_t{0}});
    if (!page.ok()) state.SkipWithError(page.error().message.c_str());
    benchmark::DoNotOptimize(page);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

void RegisterDatabaseBenchmarks() {
  // The port alone decides. Unset or empty, no database benchmark is registered and the in-memory
  // ones still run.
  if (Env("EQUIPMENT_TEST_DB_PORT").empty()) return;
  // Has to come before the benchmarks run, because their engines name this schema as their
  // database.
  CreateSchema();
  // Registered by call and not by macro, since a macro would add them before the environment could
  // be checked. Each runs twice, and its name ends in /64 with the statement cache on and /0 with
  // it off.
  for (auto* b : {benchmark::RegisterBenchmark("DatabasePage/stmt_cache", BM_DatabasePage),
                  benchmark::RegisterBenchmark("StatementLookup/stmt_cache", BM_StatementLookup),
                  benchmark::RegisterBenchmark("QueryByMapPage10/stmt_cache", BM_QueryByMapPage),
                  benchmark::RegisterBenchmark("QueryByMapPage1000+Write/stmt_cache", BM_QueryByMapFullPage),
                  benchmark::RegisterBenchmark("QueryByMapTextPage1000/stmt_cache", BM_QueryByMapTextFullPage)})
    b->Arg(64)->Arg(0)->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  // Takes the library's own flags, such as the filter, out of argv before anything runs.
  benchmark::Initialize(&argc, argv);
  // Must stand before RunSpecifiedBenchmarks, which runs what is registered by then.
  RegisterDatabaseBenchmarks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
