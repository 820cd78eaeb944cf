// The nightly group workbook (GetMailData) built RUNS times over the database that
// bench/indicator.sh fills; per build, the wall time, the statements the database ran and the
// time it was busy with them (the server's user statistics, turned on by the script), then the
// peak memory. Needs EQUIPMENT_TEST_DB_* as the script sets them.
//   bench_indicator [RUNS]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "clocks/clock.hpp"
#include "console/console.hpp"
#include "db_driver/engine.hpp"
#include "indicator/group_workbook.hpp"

namespace {

namespace fs = std::filesystem;

// An unset variable gives the fallback; one set to empty text stays empty.
std::string Env(const char* name, const char* fallback = "") {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

// Serves both to open the engine and, in ServerTotals, to name the user whose totals are read, so
// the two speak of the same account.
db_driver::EngineOptions Options() {
  db_driver::EngineOptions o;
  o.user = Env("EQUIPMENT_TEST_DB_USER", "equipment");
  o.password = Env("EQUIPMENT_TEST_DB_PASSWORD");
  o.host = Env("EQUIPMENT_TEST_DB_HOST", "127.0.0.1");
  o.port = static_cast<unsigned>(std::atoi(Env("EQUIPMENT_TEST_DB_PORT", "3306").c_str()));
  o.database = Env("EQUIPMENT_TEST_DB_NAME", "equipment");
  return o;
}

struct Busy {
  double seconds = 0;
  double statements = 0;
};

// The server's running totals for the benchmark's user: busy seconds and SELECTs run.
Busy ServerTotals(db_driver::Engine& engine) {
  auto rows = engine.Query("SELECT BUSY_TIME, SELECT_COMMANDS FROM information_schema.USER_STATISTICS WHERE USER = ?",
                           {Options().user});
  Busy busy;
  // A failed query and a user without a row both leave the totals at zero, so the build is still
  // timed without them.
  if (!rows.ok() || rows->rows.empty()) return busy;
  // Accepts the column as floating point, signed, unsigned or text, so the sums don't depend on
  // how the driver types it. NULL counts as 0.
  auto number = [](const db_driver::Cell& c) {
    if (const auto* d = std::get_if<double>(&c)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&c)) return static_cast<double>(*i);
    if (const auto* u = std::get_if<std::uint64_t>(&c)) return static_cast<double>(*u);
    if (const auto* s = std::get_if<std::string>(&c)) return std::atof(s->c_str());
    return 0.0;
  };
  busy.seconds = number(rows->rows[0][0]);
  busy.statements = number(rows->rows[0][1]);
  return busy;
}

std::string Fixed(double v, int digits = 1) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

double MaxRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KiB. It is a high-water mark that never falls, so a later reading
  // includes the earlier peak.
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

// Sorts its own copy, so the caller's vector keeps run order. An even count gives the upper of the
// two middle values: of 4 runs, index 2, the third smallest.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // No argument means 5 runs; "abc" parses as 0 and becomes 1, and 200 becomes 50. The lower bound
  // also keeps wall_ms from being empty, which the min_element below relies on.
  const int runs = std::clamp(argc > 1 ? std::atoi(argv[1]) : 5, 1, 50);
  auto engine = db_driver::Engine::Create(Options());
  if (!engine.ok()) {
    console::WriteStderr("bench_indicator: " + engine.error().message);
    return 1;
  }
  const fs::path root = fs::temp_directory_path() / ("bench-indicator-" + std::to_string(::getpid()));
  fs::create_directories(root / "uploads");  // the build makes only the last folder level
  clocks::FakeClock clock(std::chrono::system_clock::now());
  file::NameLocks saves;
  const double rss_before = MaxRssMb();

  std::vector<double> wall_ms, busy_ms, statements;
  for (int i = 0; i < runs; ++i) {
    const Busy before = ServerTotals(**engine);
    const auto start = std::chrono::steady_clock::now();
    indicator::GetMailData(**engine, clock, root, saves);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Both readings lie outside the timed span. With 100 SELECTs before and 141 after, the build
    // ran 40, since one of the two readings falls into the difference itself.
    const Busy after = ServerTotals(**engine);
    wall_ms.push_back(ms);
    busy_ms.push_back((after.seconds - before.seconds) * 1000);
    statements.push_back(after.statements - before.statements - 1);  // less the totals' own query
  }
  std::uintmax_t bytes = 0;
  // Assigned, not added up, so the figure is the size of one file and not the total of the runs.
  // It has to be read before the folder is removed.
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) bytes = entry.file_size();
  fs::remove_all(root);

  const double wall = Median(wall_ms), busy = Median(busy_ms);
  console::WriteStdout("nightly group workbook, " + std::to_string(runs) + " builds: median " + Fixed(wall) +
                       " ms (fastest " + Fixed(*std::min_element(wall_ms.begin(), wall_ms.end())) + " ms), workbook " +
                       Fixed(static_cast<double>(bytes) / 1024) + " KiB");
  // The share divides two medians taken separately, so they may come from different runs: 30 ms
  // busy in a 120 ms build prints 25.0 %.
  console::WriteStdout("database: " + Fixed(Median(statements), 0) + " statements per build, busy " + Fixed(busy) +
                       " ms per build = " + Fixed(wall > 0 ? 100 * busy / wall : 0) + " % of the build's time");
  console::WriteStdout("peak memory: " + Fixed(MaxRssMb()) + " MB (" + Fixed(rss_before) + " MB before the builds)");
  return 0;
}
