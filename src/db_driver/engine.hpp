#pragma once
// The one database engine: a pool of MariaDB connections shared by every task.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db_driver/deadline.hpp"
#include "db_driver/value.hpp"
#include "e/result.hpp"

namespace db_driver {

struct EngineOptions {
  std::string user;
  std::string password;
  std::string host = "127.0.0.1";  // host name or address
  unsigned port = 3306;
  std::string unix_socket;  // used instead of host:port when not empty
  std::string database;
  int max_open = 1000;  // open connections at most; callers past it wait
  int max_idle = 10;    // idle connections kept for reuse
  // Idle connections beyond max_idle are closed once they stayed unused this long (0: at once),
  // so that a burst of requests does not reconnect for every statement.
  std::chrono::milliseconds idle_grace{0};
  bool show_sql = false;  // print every statement with its (masked) arguments to standard output
  int stmt_cache = 64;    // prepared statements kept per connection (least recently used go); 0: none
  // Bounds on connecting and on each wait for the server to take or answer a command (whole
  // seconds; 0: the client library's default). A connection that timed out is closed.
  std::chrono::seconds connect_timeout{10};
  std::chrono::seconds read_timeout{30};
  std::chrono::seconds write_timeout{30};
  // Bound on the database work of one request as a whole: every wait of the sessions opened
  // while the thread serves a request (RequestDeadline) ends this long after the first of them
  // was opened, the wait for a free connection and the connect included (0: no such bound).
  std::chrono::seconds request_timeout{30};
};

// Sets host and port from "host", "host:port", "[v6 address]:port" or "" (127.0.0.1:3306);
// an error for a malformed port or bracket.
e::Status ParseAddress(const std::string& addr, EngineOptions& o);

// Receives the rows of a streamed query one by one, without holding them all.
struct RowSink {
  virtual ~RowSink() = default;
  virtual void columns(const std::vector<Column>& cols) = 0;
  virtual void row(const Row& r) = 0;
  // True once the sink takes no more rows: the rest of the result is not read (the stream ends
  // without an error), and the connection it came on is closed, which ends the statement there.
  virtual bool done() const { return false; }
};

class Connection;     // one pooled connection (private)
class Pool;           // the pool itself (private)
class ResultHandler;  // reads the result sets of one statement (private)

// A database session: one connection taken from the pool for as long as the session lives,
// handed back when it is destroyed (a transaction left open is rolled back first). Once a
// statement failed with the connection lost (the server gone, a time-out), every later statement
// of the session fails at once with that error: a request is not held for a second time-out.
// Opened for a request, the session's waits end by the request's deadline; once it has passed,
// a statement fails before anything of it is sent.
//
// Begin sends nothing: the connection runs the transaction with auto-commit off, so that its
// first statement opens it on the server. Commit and Rollback send nothing when no statement of
// the transaction was sent. Statements outside a transaction run with auto-commit on.
class Session {
 public:
  Session(Session&&) noexcept;
  Session& operator=(Session&&) noexcept;
  ~Session();

  e::Status Begin();
  e::Status Commit();
  e::Status Rollback();
  bool in_transaction() const;

  // Runs a statement and reads all rows of its (first) result set; further result sets of a
  // CALL are drained. With arguments the statement is prepared; without, the text protocol
  // is used; both give the same typed cells.
  e::Result<ResultSet> Query(const std::string& sql, const Args& args = {});
  // Runs a statement for its effect.
  e::Result<ExecResult> Exec(const std::string& sql, const Args& args = {});
  // Runs a statement and returns every result set it produced (a CALL of a procedure).
  e::Result<std::vector<ResultSet>> QueryAll(const std::string& sql, const Args& args = {});
  // Streams the rows of the first result set into the sink.
  e::Status Stream(const std::string& sql, const Args& args, RowSink& sink);

  // The server's id of this session's connection (for KILL in tests).
  std::uint64_t connection_id();

 private:
  friend class Engine;
  Session(std::shared_ptr<Pool> pool, std::unique_ptr<Connection> conn, Deadline deadline);
  e::Status Usable() const;
  e::Status End(const std::string& sql);
  e::Result<ExecResult> Run(const std::string& sql, const Args& args, ResultHandler& handler);
  e::Result<ExecResult> RunOrRetry(const std::string& sql, const Args& args, ResultHandler& handler);
  e::Result<ExecResult> RunInMode(const std::string& sql, const Args& args, ResultHandler& handler);
  std::shared_ptr<Pool> pool_;
  std::unique_ptr<Connection> conn_;
  bool in_tx_ = false;
  bool sent_ = false;             // a statement of the open transaction went to the server
  bool ended_by_server_ = false;  // an implicit commit ended it; the rest runs with auto-commit
  std::optional<e::Error> lost_;
  Deadline deadline_;
};

class Engine {
 public:
  // Creates the engine without connecting; fails only on unusable options.
  static e::Result<std::shared_ptr<Engine>> Create(const EngineOptions& options);

  // Opens a session (connecting when no idle connection is at hand). While the thread serves a
  // request, the first open starts the request's deadline.
  e::Result<Session> Open();

  // One statement on a pooled connection outside any transaction (auto-commit).
  e::Result<ResultSet> Query(const std::string& sql, const Args& args = {});
  e::Result<ExecResult> Exec(const std::string& sql, const Args& args = {});
  e::Status Stream(const std::string& sql, const Args& args, RowSink& sink);

  const EngineOptions& options() const;
  int open_connections() const;
  int idle_connections() const;
  int waiting_callers() const;  // callers waiting for a connection because max_open are in use

 private:
  explicit Engine(std::shared_ptr<Pool> pool);
  // A session on a pooled connection preferably already in the given auto-commit mode: off for
  // transactions, on for the one-shot statements.
  e::Result<Session> OpenSession(bool autocommit);
  std::shared_ptr<Pool> pool_;
};

}  // namespace db_driver
