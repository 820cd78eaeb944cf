#pragma once
// The monthly spare-parts snapshot: rows of table inventory_temporary for the month that has just
// ended, per pasture (Pastures) and per pasture and part class (PartClass).
#include <string>
#include <vector>

#include "db_driver/engine.hpp"
#include "e/result.hpp"

namespace reports::inventory {

// One query and the statement that each of its rows feeds, with the columns it binds, in order.
struct SnapshotStep {
  std::string query;
  std::string write;
  std::vector<std::string> columns;
};

// What one run left behind for its job to report.
struct SnapshotRun {
  bool committed = false;  // false when the transaction could not begin or commit
  e::Status last_query;    // the failure of the last query
  e::Status last_result;   // the last insert's or update's result, else the last query's failure
};

// Runs the queries, then the writes of each query's rows, in one transaction. A failed query
// gives no rows and a failed write is passed over: the run goes on and what succeeded is
// committed. A failure to begin or to commit is reported here.
SnapshotRun RunSnapshot(db_driver::Engine& engine, const std::vector<SnapshotStep>& steps);

// The two jobs; each reports its own failures and never throws. True when the run was committed.
bool Pastures(db_driver::Engine& engine);
bool PartClass(db_driver::Engine& engine);

}  // namespace reports::inventory
