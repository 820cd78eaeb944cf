#pragma once
// A row held FOR UPDATE by a session of its own, as another user of the database holds it, and the
// statements the server runs.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "db_driver/engine.hpp"

namespace testdb {

class RowLock {
 public:
  // Takes the lock with the statement (a SELECT ... FOR UPDATE) in the schema; throws when it cannot.
  RowLock(const std::string& schema, const std::string& select_for_update);
  ~RowLock();
  RowLock(const RowLock&) = delete;
  RowLock& operator=(const RowLock&) = delete;

  // Commits: writes that wait for the row go on.
  void Release();

 private:
  std::shared_ptr<db_driver::Engine> engine_;
  std::optional<db_driver::Session> session_;
};

// How many statements of the schema whose text starts with the prefix the server still runs once
// `within` has passed or none runs any more, whichever comes first.
int StillRunning(const std::string& schema, const std::string& prefix,
                 std::chrono::milliseconds within = std::chrono::seconds(2));
// Whether the server runs such a statement once one started or `within` passed, whichever comes first.
bool StartsRunning(const std::string& schema, const std::string& prefix,
                   std::chrono::milliseconds within = std::chrono::seconds(10));

}  // namespace testdb
