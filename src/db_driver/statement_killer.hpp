#pragma once
// Ends the statement another connection runs on the server (KILL QUERY), over a connection of its
// own that the pool does not count, opened at the first kill and kept.
#include <cstdint>
#include <memory>
#include <mutex>

#include "db_driver/engine.hpp"
#include "e/result.hpp"

namespace db_driver {

class Connection;

class StatementKiller {
 public:
  explicit StatementKiller(const EngineOptions& options);
  ~StatementKiller();
  StatementKiller(const StatementKiller&) = delete;
  StatementKiller& operator=(const StatementKiller&) = delete;

  // Ends what the connection of that server id runs. Gives up within a second: a server that
  // cannot take a kill by then is no faster to end the statement itself.
  e::Status Kill(std::uint64_t connection_id);

 private:
  const EngineOptions& options_;
  std::timed_mutex mu_;
  std::unique_ptr<Connection> conn_;
};

}  // namespace db_driver
