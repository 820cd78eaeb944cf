/*
 * Turns a statement and its arguments into one page of rows plus a total. The paging routines have
 * PlanOf refuse a ";", count the rows and build the page's statement. The list shapes then fetch
 * the page as a result set, while the map shapes stream it into a sink that builds objects or
 * text. Runner and Streamer hide whether an engine or a session does the work, so the "T" routines
 * follow the same path. The first failing step returns its error; the two execute routines share
 * only the ";" check.
 */
#include "db/query.hpp"

#include <charconv>
#include <cstdio>
#include <functional>
#include <limits>

#include "console/console.hpp"
#include "db/page.hpp"
#include "json/write_error.hpp"

namespace db {
namespace {

using Runner = std::function<e::Result<db_driver::ResultSet>(const std::string&, const db_driver::Args&)>;

// Holds the engine by reference, so the runner must not outlive it; here it lives no longer than
// the call that made it.
Runner OnEngine(db_driver::Engine& engine) {
  return [&engine](const std::string& sql, const db_driver::Args& args) { return engine.Query(sql, args); };
}

// Count and page both run on the caller's session, so they see what its open transaction has
// written but not yet committed.
Runner OnSession(db_driver::Session& session) {
  return [&session](const std::string& sql, const db_driver::Args& args) { return session.Query(sql, args); };
}

// Runs a statement with its rows handed to a sink as they are read.
using Streamer = std::function<e::Status(const std::string&, const db_driver::Args&, db_driver::RowSink&)>;

Streamer StreamOnEngine(db_driver::Engine& engine) {
  return [&engine](const std::string& sql, const db_driver::Args& args, db_driver::RowSink& sink) {
    return engine.Stream(sql, args, sink);
  };
}

Streamer StreamOnSession(db_driver::Session& session) {
  return [&session](const std::string& sql, const db_driver::Args& args, db_driver::RowSink& sink) {
    return session.Stream(sql, args, sink);
  };
}

void Print(const char* tag, const std::string& error) { console::WriteStdout(std::string(tag) + " " + error); }

// The "count" column of the first row: a number as it is, a text read as a decimal integer.
std::int64_t CountOf(const db_driver::ResultSet& rs) {
  if (rs.rows.empty()) return 0;
  // Bounded by the header and by the row, so a row shorter than its header is not read past its
  // end.
  for (std::size_t i = 0; i < rs.columns.size() && i < rs.rows[0].size(); ++i) {
    if (rs.columns[i].name != "count") continue;
    const auto& cell = rs.rows[0][i];
    if (auto v = std::get_if<std::int64_t>(&cell)) return *v;
    // An unsigned count above the signed range is capped: 9223372036854775808 gives
    // 9223372036854775807 instead of turning negative.
    if (auto u = std::get_if<std::uint64_t>(&cell))
      return *u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                 ? std::numeric_limits<std::int64_t>::max()
                 : static_cast<std::int64_t>(*u);
    // The cast drops the fraction: 12.7 gives 12.
    if (auto d = std::get_if<double>(&cell)) return static_cast<std::int64_t>(*d);
    if (auto s = std::get_if<std::string>(&cell)) {
      std::int64_t n = 0;
      auto [p, ec] = std::from_chars(s->data(), s->data() + s->size(), n);
      // The whole text has to be the number: "12" gives 12, while "12a", an empty text or a figure
      // too large for 64 bits gives 0.
      return ec == std::errc() && p == s->data() + s->size() ? n : 0;
    }
    return 0;
  }
  return 0;
}

// The first row of the page: page index times page size for a positive size and index.
std::int64_t StartOf(std::int64_t offset, std::int64_t size) {
  // Page 0 starts at row 0 whatever the size. With a size of 0 there is nothing to multiply by, so
  // the offset goes through unchanged.
  if (size <= 0 || offset <= 0) return offset;
  std::int64_t start = 0;
  // A product beyond 64 bits is capped near the top of the range. A wrapped, negative start would
  // lose its OFFSET in PageSql and bring back the first page for a huge page index.
  if (__builtin_mul_overflow(offset, size, &start)) return std::numeric_limits<std::int64_t>::max() - 1;
  return start;
}

// For "SELECT * FROM t", start 40 and size 20 this gives "SELECT * FROM t LIMIT 20 OFFSET 40". The
// clauses go at the very end of the text, so the statement has to be one that can still take a
// LIMIT there.
std::string PageSql(const std::string& sql, std::int64_t start, std::int64_t size) {
  std::string out = sql + " LIMIT " + std::to_string(size);
  if (start > 0) out += " OFFSET " + std::to_string(start);
  return out;
}

// The count query's figure (0 when the page size does not ask for it) and the page's window.
struct PagePlan {
  std::string sql;  // the page's statement
  std::int64_t count = 0;
  PageWindow window;
};

// Offset 2 and count 20 give a counted total, start 40 and the clauses "LIMIT 20 OFFSET 40". The
// count query runs before the page is read, as a separate statement, so outside a transaction rows
// written in between can make the two disagree.
e::Result<PagePlan> PlanOf(Shape shape, const Runner& run, const std::string& sql, std::int64_t offset,
                           std::int64_t count, const db_driver::Args& args) {
  // Has to come first: the text is placed inside parentheses and gets clauses appended below, and
  // a ";" would end the statement in the middle of either.
  if (auto refused = sqlCheckParam(sql)) return *refused;
  // A count of 0 becomes 1000 in the list shapes only; in the map shape it stays 0 and means no
  // limit.
  const std::int64_t size = (shape != Shape::kMap && count == 0) ? 1000 : count;
  std::int64_t total = 0;
  // Sizes 0 and 1 save the extra query and leave the total at 0, which MapPaged replaces by the
  // number of rows it read.
  if (size > 1) {
    // The statement appears once inside the count query, so its placeholders keep their order and
    // the same arguments fit both queries.
    auto counted = run("SELECT COUNT(*) as count FROM (" + sql + ") a", args);
    if (!counted.ok()) {
      if (shape == Shape::kMap) Print("s1", counted.error().message);
      return counted.error();
    }
    total = CountOf(*counted);
  }
  const std::int64_t start = StartOf(offset, size);
  // Without a limit the statement runs as given and the offset has no effect on the rows, though
  // it still reaches the window: offset 3 with count 0 gives the window {3, 0}.
  const bool all = shape == Shape::kMap && size == 0;
  return PagePlan{all ? sql : PageSql(sql, start, size), total, PageWindow{start, size}};
}

// The map shape, its rows built into row objects as they are read.
e::Result<nlohmann::json> MapPaged(const Runner& run, const Streamer& stream, const std::string& sql,
                                   std::int64_t offset, std::int64_t count, const db_driver::Args& args) {
  auto plan = PlanOf(Shape::kMap, run, sql, offset, count, args);
  if (!plan.ok()) return plan.error();
  MapListSink sink;
  if (auto err = stream(plan->sql, args, sink)) return *err;
  // Read before Take, which is called on the moved sink and may leave nothing to count.
  const std::int64_t rows = sink.rows();
  auto list = std::move(sink).Take();
  if (!list.ok()) return list.error();
  nlohmann::json env =
      Envelope(Shape::kMap, db_driver::ResultSet{}, plan->count != 0 ? plan->count : rows, plan->window);
  env["list"] = std::move(list).value();
  return env;
}

// The list shapes pass the planned count on as it is, so with a page size of 1 they hand over 0
// where the map shape hands over the rows read.
e::Result<nlohmann::json> Paged(Shape shape, const Runner& run, const Streamer& stream, const std::string& sql,
                                std::int64_t offset, std::int64_t count, const db_driver::Args& args) {
  if (shape == Shape::kMap) return MapPaged(run, stream, sql, offset, count, args);
  auto plan = PlanOf(shape, run, sql, offset, count, args);
  if (!plan.ok()) return plan.error();
  auto page = run(plan->sql, args);
  if (!page.ok()) return page.error();
  return Envelope(shape, std::move(page).value(), plan->count, plan->window);
}

// Follows the same plan as MapPaged, but the sink yields text, so no JSON list is handed over in
// between. Count and window are given to Take, once the stream has ended without error.
e::Result<PageText> PagedText(const Runner& run, const Streamer& stream, const std::string& sql, std::int64_t offset,
                              std::int64_t count, const db_driver::Args& args) {
  auto plan = PlanOf(Shape::kMap, run, sql, offset, count, args);
  if (!plan.ok()) return plan.error();
  MapTextSink sink;
  if (auto err = stream(plan->sql, args, sink)) return *err;
  return std::move(sink).Take(plan->count, plan->window);
}

}  // namespace

e::Status sqlCheckParam(const std::string& sql) {
  // A plain search that knows no SQL quoting, so a ";" inside a string literal, as in name =
  // 'a;b', is refused as well.
  if (sql.find(';') != std::string::npos) return e::Error{"can not have ;"};
  return std::nullopt;
}

e::Result<nlohmann::json> QueryByMap(db_driver::Engine& engine, const std::string& sql, std::int64_t offset,
                                     std::int64_t count, const db_driver::Args& args) {
  return Paged(Shape::kMap, OnEngine(engine), StreamOnEngine(engine), sql, offset, count, args);
}

// The count query still runs for a count above 1, although its total is not part of the result; if
// it fails, the whole call fails.
e::Result<MapList> QueryMapList(db_driver::Engine& engine, const std::string& sql, std::int64_t offset,
                                std::int64_t count, const db_driver::Args& args) {
  auto plan = PlanOf(Shape::kMap, OnEngine(engine), sql, offset, count, args);
  if (!plan.ok()) return plan.error();
  MapListSink sink;
  if (auto err = StreamOnEngine(engine)(plan->sql, args, sink)) return *err;
  // Taken out before the list, since Take consumes the sink.
  db_driver::ResultSet first = sink.first();
  auto list = std::move(sink).Take();
  if (!list.ok()) return list.error();
  return MapList{std::move(list).value(), std::move(first)};
}

namespace {

// The list's text, and the columns and first row beside it.
struct FirstAndText : db_driver::RowSink {
  MapTextSink text{MapTextSink::Part::kList};
  db_driver::ResultSet first;
  std::int64_t rows = 0;
  void columns(const std::vector<db_driver::Column>& cols) override {
    // Sets up an empty result with the header, so the columns are known even when no row follows.
    // It has to run before the first row, which is added to this result.
    first = db_driver::ResultSet{cols, {}};
    text.columns(cols);
  }
  void row(const db_driver::Row& r) override {
    // Only the first row is copied, so the memory used beside the text does not grow with the
    // result.
    if (rows++ == 0) first.rows.push_back(r);
    text.row(r);
  }
};

}  // namespace

e::Result<MapListText> QueryMapListText(db_driver::Engine& engine, const std::string& sql, std::int64_t offset,
                                        std::int64_t count, const db_driver::Args& args) {
  auto plan = PlanOf(Shape::kMap, OnEngine(engine), sql, offset, count, args);
  if (!plan.ok()) return plan.error();
  FirstAndText sink;
  if (auto err = StreamOnEngine(engine)(plan->sql, args, sink)) return *err;
  // Moving one member out leaves the text sink beside it intact for TakeList below.
  MapListText out{{}, std::move(sink.first), nullptr};
  try {
    auto text = std::move(sink.text).TakeList();
    if (!text.ok()) return text.error();
    out.text = std::move(text).value();
  } catch (const json::WriteError&) {
    // The exception is kept instead of thrown, so the caller still gets the columns and the first
    // row; the text stays empty then. Other exceptions pass through.
    out.unwritable = std::current_exception();
  }
  return out;
}

e::Result<PageText> QueryByMapText(db_driver::Engine& engine, const std::string& sql, std::int64_t offset,
                                   std::int64_t count, const db_driver::Args& args) {
  return PagedText(OnEngine(engine), StreamOnEngine(engine), sql, offset, count, args);
}

e::Result<PageText> QueryByMapTextT(db_driver::Session& session, const std::string& sql, std::int64_t offset,
                                    std::int64_t count, const db_driver::Args& args) {
  return PagedText(OnSession(session), StreamOnSession(session), sql, offset, count, args);
}

e::Result<nlohmann::json> QueryByList(db_driver::Engine& engine, const std::string& sql, std::int64_t offset,
                                      std::int64_t count, const db_driver::Args& args) {
  return Paged(Shape::kList, OnEngine(engine), StreamOnEngine(engine), sql, offset, count, args);
}

e::Result<nlohmann::json> QueryByListList(db_driver::Engine& engine, const std::string& sql, std::int64_t offset,
                                          std::int64_t count, const db_driver::Args& args) {
  return Paged(Shape::kListList, OnEngine(engine), StreamOnEngine(engine), sql, offset, count, args);
}

e::Result<nlohmann::json> QueryByMapT(db_driver::Session& session, const std::string& sql, std::int64_t offset,
                                      std::int64_t count, const db_driver::Args& args) {
  return Paged(Shape::kMap, OnSession(session), StreamOnSession(session), sql, offset, count, args);
}

e::Result<nlohmann::json> QueryByListT(db_driver::Session& session, const std::string& sql, std::int64_t offset,
                                       std::int64_t count, const db_driver::Args& args) {
  return Paged(Shape::kList, OnSession(session), StreamOnSession(session), sql, offset, count, args);
}

e::Result<nlohmann::json> QueryByListListT(db_driver::Session& session, const std::string& sql, std::int64_t offset,
                                           std::int64_t count, const db_driver::Args& args) {
  return Paged(Shape::kListList, OnSession(session), StreamOnSession(session), sql, offset, count, args);
}

e::Result<nlohmann::json> ExecQuery(db_driver::Engine& engine, const std::string& sql, const db_driver::Args& args) {
  if (auto refused = sqlCheckParam(sql)) return *refused;
  auto r = engine.Exec(sql, args);
  if (!r.ok()) return r.error();
  return ExecEnvelope(*r);
}

e::Result<nlohmann::json> ExecQueryT(db_driver::Session& session, const std::string& sql, const db_driver::Args& args) {
  if (auto refused = sqlCheckParam(sql)) return *refused;
  auto r = session.Exec(sql, args);
  if (!r.ok()) {
    // Unlike ExecQuery, this also prints the failure. The error is returned as well, and rolling
    // back is left to the owner of the session.
    Print("exe", r.error().message);
    return r.error();
  }
  return ExecEnvelope(*r);
}

}  // namespace db
