// The tree read of a 5 000-node menu (depth 6) and an executor tree of 200 nodes, each beside the
// same statements sent straight to the database, which is the database's own share of the time.
// Needs EQUIPMENT_TEST_DB_* (as scripts/test.sh sets them); without them nothing runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "data_api/data_api.hpp"
#include "data_api/recu_data.hpp"
#include "db/statement_store.hpp"
#include "db/tx_guard.hpp"
#include "http/context.hpp"
#include "setting/setup.hpp"

namespace {

// Dropped and rebuilt at each start with the database set, so it must not name a schema that holds
// anything else.
const char* const kSchema = "bench_tree";
// The levels hold 4, 16, 64, 256 and 1024 nodes, 1364 together, and the remaining 3636 make a
// sixth level that is not full. Changing the count changes the depth and the number of statements.
constexpr int kMenuNodes = 5000;  // four children per node: depth 6
// Each row number is also a part id, so this must stay within the 100 rows that CreateSchema puts
// into part.
constexpr int kLineRows = 99;     // 1 head + 1 container + 99 x (query + insert) = 200 node runs

std::string Env(const char* name, const char* fallback = "") {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

// An empty database name connects without a default schema, which CreateSchema needs before the
// schema exists.
db_driver::EngineOptions Options(const std::string& database) {
  db_driver::EngineOptions o;
  o.user = Env("EQUIPMENT_TEST_DB_USER", "equipment");
  o.password = Env("EQUIPMENT_TEST_DB_PASSWORD");
  o.host = Env("EQUIPMENT_TEST_DB_HOST", "127.0.0.1");
  o.port = static_cast<unsigned>(std::atoi(Env("EQUIPMENT_TEST_DB_PORT", "3306").c_str()));
  o.database = database;
  return o;
}

void CreateSchema() {
  auto admin = db_driver::Engine::Create(Options("")).value();
  // USE and the raised recursion limit hold for this session alone, so the whole list has to run
  // on it.
  auto s = admin->Open().value();
  // The recursion limit is raised before the menu is filled, because its row source recurses up to
  // kMenuNodes. Nodes 1 to 4 get parent 0; after that four in a row share a parent: 5 to 8 get 1,
  // 9 to 12 get 2, and 5000 gets 4995 DIV 4 + 1 = 1249. The names in apisql are those ExecBody
  // uses, and each params list follows the order of its placeholders.
  for (const std::string& sql : {
           std::string("DROP DATABASE IF EXISTS ") + kSchema,
           std::string("CREATE DATABASE ") + kSchema,
           std::string("USE ") + kSchema,
           std::string("SET SESSION max_recursive_iterations = 100000"),
           std::string("CREATE TABLE menu (id INT PRIMARY KEY, parent_id INT NOT NULL, title VARCHAR(50), "
                       "KEY (parent_id))"),
           "INSERT INTO menu WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < " +
               std::to_string(kMenuNodes) + ") SELECT n, IF(n <= 4, 0, (n - 5) DIV 4 + 1), CONCAT('菜单 ', n) FROM s",
           std::string("CREATE TABLE head (id INT AUTO_INCREMENT PRIMARY KEY, code VARCHAR(20))"),
           std::string("CREATE TABLE line (id INT AUTO_INCREMENT PRIMARY KEY, head_id INT, part VARCHAR(20), "
                       "qty INT)"),
           std::string("CREATE TABLE part (id INT PRIMARY KEY, name VARCHAR(20), price DECIMAL(10,2))"),
           std::string("INSERT INTO part WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < "
                       "100) SELECT n, CONCAT('备件 ', n), n * 1.5 FROM s"),
           std::string("CREATE TABLE apisql (id INT AUTO_INCREMENT PRIMARY KEY, sqlname VARCHAR(100), sqlstr TEXT, "
                       "params VARCHAR(1000), enable INT, KEY (sqlname))"),
           std::string("CREATE TABLE err_msg (id INT AUTO_INCREMENT PRIMARY KEY, err VARCHAR(500), msg VARCHAR(500))"),
           std::string("INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES "
                       "('menus', 'SELECT id, title FROM menu WHERE parent_id = ? ORDER BY id', 'id', 1), "
                       "('addHead', 'INSERT INTO head (code) VALUES (?)', 'code', 1), "
                       "('getPart', 'SELECT id, name, price FROM part WHERE id = ?', 'id', 1), "
                       "('addLine', 'INSERT INTO line (head_id, part, qty) VALUES (?, ?, ?)', 'headId,part,qty', 1)"),
       }) {
    auto r = s.Exec(sql);
    // Stops the program with the failing statement, before a benchmark can time an incomplete
    // schema.
    if (!r.ok()) throw std::runtime_error(sql + ": " + r.error().message);
  }
}

// A store over an engine on the schema, the apisql cache not consulted.
std::shared_ptr<db::StatementStore> UseEngine() {
  // Shared ownership, because BM_ExecTree200 also hands the store to app::Services.
  return std::make_shared<db::StatementStore>(db_driver::Engine::Create(Options(kSchema)).value(),
                                              db::StatementOptions{.cache_apisql = false, .show_getsql_log = false});
}

void BM_TreeRead(benchmark::State& state) {
  auto store = UseEngine();
  std::size_t size = 0;
  for (auto _ : state) {
    data_api::TreeParams params;
    // Parent 0 belongs to no node; it marks the four top rows, so the read starts there and takes
    // in the whole menu.
    params.values["id"] = "0";
    auto tree = data_api::GetRecuData_BySql(
        store->engine(), "SELECT id, title FROM menu WHERE parent_id = ? ORDER BY id", "id", "id", params);
    if (!tree) state.SkipWithError(tree.error().message.c_str());
    // A failed read counts as size 0, so the error is never dereferenced.
    size = tree ? tree->size() : 0;
    benchmark::DoNotOptimize(tree);
  }
  state.counters["top_rows"] = static_cast<double>(size);
}

// The same 5 001 statements, one after the other, rows read but not converted.
void BM_TreeReadStatementsAlone(benchmark::State& state) {
  auto store = UseEngine();
  for (auto _ : state) {
    // Runs from 0 to kMenuNodes inclusive: one query for the top rows and one for each node. Nodes
    // above 1249 have no children, so 3751 of the queries return no rows, but each still costs a
    // round trip.
    for (int parent = 0; parent <= kMenuNodes; ++parent) {
      auto rs =
          store->engine().Query("SELECT id, title FROM menu WHERE parent_id = ? ORDER BY id", {std::to_string(parent)});
      if (!rs) state.SkipWithError(rs.error().message.c_str());
      benchmark::DoNotOptimize(rs);
    }
  }
}

std::string ExecBody() {
  nlohmann::json rows = nlohmann::json::array();
  // A braced list of pairs that each begin with a string becomes a JSON object, so this appends
  // {"partId": 1, "qty": 2} for i = 1. The quantity cycles through 1 to 7.
  for (int i = 1; i <= kLineRows; ++i) rows.push_back({{"partId", i}, {"qty", i % 7 + 1}});
  // The order of the nodes carries the references: addHead stands before lines because addLine
  // needs its LastInsertId, and getPart stands before addLine, which takes the part's name from
  // it. The lines node has no type and runs no statement of its own; it supplies the rows that
  // @row refers to.
  nlohmann::json body = {
      {"common", {{"code", "B-1"}}},
      {"data",
       {{{"name", "addHead"}, {"type", "e"}, {"parammaps", {{"code", "@common.code"}}}},
        {{"name", "lines"},
         {"resultmaps", {{"list", rows}}},
         {"children",
          {{{"name", "getPart"}, {"type", "s1"}, {"parammaps", {{"id", "@row.partId"}}}},
           {{"name", "addLine"},
            {"type", "e"},
            {"parammaps", {{"headId", "@addHead.LastInsertId"}, {"part", "@getPart.name"}, {"qty", "@row.qty"}}}}}}}}}};
  return body.dump();
}

void BM_ExecTree200(benchmark::State& state) {
  auto store = UseEngine();
  // Built once, so making the request text is not timed.
  const std::string body = ExecBody();
  const setting::Loaded settings;
  const app::Services services{.statements = store,
                               .server = settings.server,
                               .app = settings.app,
                               .comm = settings.comm,
                               .program_dir = settings.current_path,
                               .clock = clocks::SystemClock()};
  for (auto _ : state) {
    // A new context for each iteration, so no response is left over from the one before and the
    // check below sees this run's answer.
    http::Context c;
    c.body = body;
    c.login_name = "bench";
    data_api::ExecDataByConfig(c, services);
    // Null when the body holds something other than a string, which counts as a failure just as a
    // text without the success message does.
    const auto* text = std::get_if<std::string>(&c.response.body);
    if (!text || text->find("成功执行") == std::string::npos) state.SkipWithError("the tree failed");
  }
}

// The same statements: lookups, the head insert and the line inserts in one transaction, the
// part queries beside it.
void BM_ExecTree200StatementsAlone(benchmark::State& state) {
  auto store = UseEngine();
  for (auto _ : state) {
    // Opened inside the loop, so getting the session is part of the time. Each pass sends 398
    // statements besides begin and commit: 199 lookups, the head insert, 99 part queries and 99
    // line inserts.
    auto session = store->engine().Open().value();
    // Begin and Commit return something that tests true on failure, the reverse of Query and Exec,
    // whose results test true on success.
    if (session.Begin()) state.SkipWithError("the begin failed");
    // Repeated for each row although the text is the same, because the store in BM_ExecTree200
    // doesn't consult its apisql cache either.
    auto lookup = [&](const char* name) {
      if (!session.Query("SELECT sqlstr, params FROM apisql WHERE sqlname = ? AND enable > 0", {std::string(name)}))
        state.SkipWithError("a lookup failed");
    };
    lookup("addHead");
    auto head = session.Exec("INSERT INTO head (code) VALUES (?)", {std::string("B-1")});
    for (int i = 1; i <= kLineRows; ++i) {
      lookup("getPart");
      // Goes through the engine and not the session, so it stays outside the open transaction.
      auto part = store->engine().Query("SELECT id, name, price FROM part WHERE id = ? LIMIT 1", {std::to_string(i)});
      lookup("addLine");
      // Uses the id from the head insert of this pass, as @addHead.LastInsertId does in the tree.
      // The part name is a constant, so the text of the part row is read but not used.
      auto line = session.Exec("INSERT INTO line (head_id, part, qty) VALUES (?, ?, ?)",
                               {std::to_string(head->last_insert_id), std::string("备件"), std::to_string(i % 7 + 1)});
      if (!part || !line) state.SkipWithError("a statement failed");
    }
    // Committed and not rolled back, so the commit is in the time; each pass leaves one more head
    // and 99 more lines in the tables.
    if (session.Commit()) state.SkipWithError("the commit failed");
  }
}

void RegisterBenchmarks() {
  // Without a port nothing is registered, so no connection is tried and no schema is touched.
  if (Env("EQUIPMENT_TEST_DB_PORT").empty()) return;
  // Once for all four benchmarks, which therefore share the tables, including the rows the
  // executor runs add.
  CreateSchema();
  // Each tree benchmark stands next to its bare statements, so the two times can be compared line
  // by line. A pass takes hundreds or thousands of round trips, so each runs for at least two
  // seconds to collect enough passes.
  for (auto* b : {benchmark::RegisterBenchmark("TreeRead5000", BM_TreeRead),
                  benchmark::RegisterBenchmark("TreeRead5000/statements_alone", BM_TreeReadStatementsAlone),
                  benchmark::RegisterBenchmark("ExecTree200", BM_ExecTree200),
                  benchmark::RegisterBenchmark("ExecTree200/statements_alone", BM_ExecTree200StatementsAlone)})
    b->Unit(benchmark::kMillisecond)->MinTime(2.0);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Has to precede the run below, which covers what is registered by then.
  RegisterBenchmarks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
