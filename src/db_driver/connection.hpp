#pragma once
// One connection to the server, with its cache of prepared statements.
#include <mysql.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "db_driver/deadline.hpp"
#include "db_driver/engine.hpp"
#include "db_driver/protocols.hpp"
#include "db_driver/statement_cache.hpp"
#include "e/result.hpp"

namespace db_driver {

class StatementKiller;

class Connection {
 public:
  // Connects; the connect's waits end by the deadline as well as by the connect time-out. With a
  // killer, a statement whose wait the deadline ends is ended on the server too.
  static e::Result<std::unique_ptr<Connection>> Open(const EngineOptions& options, const Deadline& deadline = {},
                                                     StatementKiller* killer = nullptr);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Closes this connection and connects anew; prepared statements are forgotten.
  e::Status Reconnect();
  // No sign that the server closed the connection while it lay unused; probed only when it lay
  // unused long enough to have been dropped.
  bool LooksAlive();
  // The server reports an open transaction.
  bool InTransaction() const;
  // The server's auto-commit mode, as its last answer reported it.
  bool Autocommit() const;
  // Connected, no half-read result and no transaction: fit to be pooled.
  bool Reusable() const;
  void MarkBroken() { broken_ = true; }
  // Lost or closed after a failure (a time-out, the server gone, a reconnect that failed).
  bool Broken() const { return !handle_ || broken_; }
  std::uint64_t id() const;
  // Every later wait on the server (reconnects included) ends by this deadline too; a statement
  // whose wait it ended fails with DeadlineError and leaves the connection broken. The server ends
  // the statement as well: one that may commit by itself (auto-commit, or `commits`) is answered
  // by what it did, which the server tells once it ended it, and one in a transaction is given up
  // at once (the closed connection rolls the transaction back) and left running (LeftRunning).
  void set_deadline(const Deadline& deadline) { deadline_ = deadline; }
  // The server's id of a statement given up at its deadline that the server may still run (0:
  // none); such a connection is not used again, and is closed once that statement was ended.
  std::uint64_t LeftRunning() const { return left_running_; }

  // Runs the statement (prepared when it has arguments) and reads all its result sets; `commits`
  // marks a COMMIT.
  e::Result<ExecResult> Run(const std::string& sql, const Args& args, ResultHandler& handler, bool commits = false);

 private:
  explicit Connection(const EngineOptions& options);
  e::Status Connect();
  void Close();
  unsigned ServerStatus() const;
  bool Alive() const;
  StatementEnd EndAtDeadline(bool commits) const;
  e::Result<ExecResult> RunWithArgs(Waits& waits, const std::string& sql, const Args& args, ResultHandler& handler);

  const EngineOptions& options_;
  MYSQL* handle_ = nullptr;
  std::chrono::steady_clock::time_point last_used_;  // the last answer of the server
  StatementCache cache_;
  bool broken_ = false;
  Deadline deadline_;
  StatementKiller* killer_ = nullptr;
  std::uint64_t left_running_ = 0;
};

}  // namespace db_driver
