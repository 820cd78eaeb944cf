#pragma once
// The monthly spare-parts snapshot: rows of table inventory_temporary for the month that has just
// ended, per pasture (Pastures) and per pasture and part class (PartClass).
#include <string>
#include <vector>

#include "models/engine.hpp"

namespace inventory {

// One query and the statement that each of its rows feeds, with the columns it binds, in order.
struct SnapshotStep {
  std::string query;
  std::string write;
  std::vector<std::string> columns;
};

// Runs the queries, then the writes, in one transaction; on the first failing write, or when a
// query failed (each failure is logged behind `prefix`), everything is rolled back.
// True when the run was committed.
bool RunSnapshot(models::Engine& engine, const std::string& prefix, const std::vector<SnapshotStep>& steps);

// The two jobs; each logs its own failures and never throws.
bool Pastures(models::Engine& engine);
bool PartClass(models::Engine& engine);

}  // namespace inventory
