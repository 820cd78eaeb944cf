/*
 * Carries query results into write statements within one session and transaction. All queries
 * finish before the first write, so no query sees rows that this run wrote. Each result is then
 * matched by column name, turned into arguments and executed row by row, while one status is
 * passed from step to step.
 */
#include <cstdio>
#include <optional>
#include <type_traits>
#include <variant>

#include "console/console.hpp"
#include "logging/log.hpp"
#include "reports/inventory/snapshot.hpp"

namespace reports::inventory {
namespace {

// A value read is bound as it was read.
db_driver::Arg ArgOf(const db_driver::Cell& cell) {
  return std::visit(
      [](const auto& v) -> db_driver::Arg {
        using T = std::decay_t<decltype(v)>;
        // A date-time is bound as text such as "2024-05-01 00:00:00"; the other kinds of value
        // pass through unchanged.
        if constexpr (std::is_same_v<T, db_driver::LocalDateTime>) {
          char text[32];
          std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", v.year, v.month, v.day, v.hour, v.minute,
                        v.second);
          return std::string(text);
        } else {
          return v;
        }
      },
      cell);
}

std::optional<std::size_t> ColumnIndex(const db_driver::ResultSet& rs, const std::string& name) {
  for (std::size_t i = 0; i < rs.columns.size(); ++i) {
    if (rs.columns[i].name == name) return i;
  }
  return std::nullopt;
}

// Binds each row into the step's statement; the result of the last statement run, none when no
// row came.
e::Status WriteRows(db_driver::Session& session, const SnapshotStep& step, const db_driver::ResultSet& rows,
                    e::Status last) {
  // This test must precede the column lookup: a failed query leaves a set without columns, and the
  // lookup would replace the earlier status with a missing-column error.
  if (rows.rows.empty()) return last;
  std::vector<std::size_t> indexes;
  for (const auto& column : step.columns) {
    auto index = ColumnIndex(rows, column);
    // Names must match exactly, case included. A missing one skips the whole step before any of
    // its rows is written.
    if (!index) return e::Error{"column " + column + " missing from the result"};
    indexes.push_back(*index);
  }
  for (const auto& row : rows.rows) {
    db_driver::Args args;
    for (auto index : indexes) args.push_back(ArgOf(row.at(index)));
    auto run = session.Exec(step.write, args);
    // A failure does not end the loop, so a later row that succeeds hides it.
    last = run ? e::Status() : e::Status(run.error());
  }
  return last;
}

void BeginFailed(const e::Error& error) {
  console::WriteStderr("tx.Begin 事务启动失败__error: " + error.message);
  logging::Error("tx.Begin 事务启动失败__error:", error.message);
}

}  // namespace

SnapshotRun RunSnapshot(db_driver::Engine& engine, const std::vector<SnapshotStep>& steps) {
  SnapshotRun run;
  auto session = engine.Open();
  if (!session) {
    BeginFailed(session.error());
    return run;
  }
  if (auto err = session->Begin()) {
    BeginFailed(*err);
    return run;
  }
  std::vector<db_driver::ResultSet> results;
  for (const auto& step : steps) {
    auto rows = session->Query(step.query);
    run.last_query = rows ? e::Status() : e::Status(rows.error());
    // A failed query still adds an empty set, which keeps results[i] paired with steps[i] below.
    results.push_back(rows ? std::move(rows).value() : db_driver::ResultSet{});
  }
  run.last_result = run.last_query;
  for (std::size_t i = 0; i < steps.size(); ++i)
    run.last_result = WriteRows(*session, steps[i], results[i], run.last_result);
  if (auto err = session->Commit()) {
    logging::Error("tx.Commit 事务提交失败__error:", err->message);
    return run;
  }
  run.committed = true;
  return run;
}

}  // namespace reports::inventory
