// Row conversion and JSON writing of a paging envelope: a 1000-row page of 20 mixed columns.
#include <benchmark/benchmark.h>

#include "json/writer.hpp"
#include "restful/page.hpp"

namespace {

models::ResultSet MixedPage(int rows) {
  models::ResultSet rs;
  const char* types[] = {"INT",     "BIGINT",  "INT",      "VARCHAR",  "VARCHAR", "VARCHAR", "DECIMAL",
                         "DECIMAL", "DOUBLE",  "FLOAT",    "DATETIME", "DATE",    "VARCHAR", "INT",
                         "TIME",    "VARCHAR", "DATETIME", "BIGINT",   "DOUBLE",  "VARCHAR"};
  for (int c = 0; c < 20; ++c) rs.columns.push_back({"column_" + std::to_string(c), types[c], false});
  for (int r = 0; r < rows; ++r) {
    const models::LocalDateTime t{2024, 1 + r % 12, 1 + r % 28, r % 24, r % 60, r % 60, 0};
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
                       models::LocalDateTime{2024, 3, 5, 0, 0, 0, 0},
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

template <restful::Shape kShape>
void BM_PageToJson(benchmark::State& state) {
  const auto page = MixedPage(1000);
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = page;
    state.ResumeTiming();
    auto env = restful::Envelope(kShape, std::move(copy), 25000, {0, 1000});
    auto text = json::Write(env);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_PageToJson<restful::Shape::Map>)->Name("PageToJson/map")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageToJson<restful::Shape::List>)->Name("PageToJson/list")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageToJson<restful::Shape::ListList>)->Name("PageToJson/listlist")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
