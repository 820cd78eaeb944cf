/*
 * Opens sessions on pooled connections and offers one-shot statements on top of them. Each
 * one-shot call opens a session in auto-commit mode, runs its statement and lets the session go on
 * return, which hands the connection back. Engine and sessions share ownership of the pool, so a
 * session keeps it alive even when the engine goes first.
 */
#include "db_driver/engine.hpp"

#include "db_driver/library.hpp"
#include "db_driver/pool.hpp"

namespace db_driver {

e::Result<std::shared_ptr<Engine>> Engine::Create(const EngineOptions& options) {
  // A socket takes the place of host and port, so the port is checked only without one.
  if (options.host.empty() && options.unix_socket.empty()) return e::Error{"database engine: no host and no socket"};
  if (options.unix_socket.empty() && (options.port == 0 || options.port > 65535))
    return e::Error{"database engine: port out of range"};
  InitClientLibrary();
  return std::shared_ptr<Engine>(new Engine(std::make_shared<Pool>(options)));
}

Engine::Engine(std::shared_ptr<Pool> pool) : pool_(std::move(pool)) {}

e::Result<Session> Engine::Open() { return OpenSession(false); }

e::Result<Session> Engine::OpenSession(bool autocommit) {
  // Settled before Acquire, so that waiting for a free connection uses up the request's time too.
  const Deadline deadline = RequestDeadlineFrom(pool_->options().request_timeout);
  auto conn = pool_->Acquire(deadline, autocommit);
  if (!conn) return conn.error();
  return Session(pool_, std::move(*conn), deadline);
}

// The rows are already read into the result when the session ends, so the caller holds no
// connection while using them.
e::Result<ResultSet> Engine::Query(const std::string& sql, const Args& args) {
  auto session = OpenSession(true);
  if (!session) return session.error();
  return session->Query(sql, args);
}

e::Result<ExecResult> Engine::Exec(const std::string& sql, const Args& args) {
  auto session = OpenSession(true);
  if (!session) return session.error();
  return session->Exec(sql, args);
}

e::Status Engine::Stream(const std::string& sql, const Args& args, RowSink& sink) {
  auto session = OpenSession(true);
  if (!session) return session.error();
  return session->Stream(sql, args, sink);
}

const EngineOptions& Engine::options() const { return pool_->options(); }
int Engine::open_connections() const { return pool_->open(); }
int Engine::idle_connections() const { return pool_->idle(); }
int Engine::waiting_callers() const { return pool_->waiting(); }

}  // namespace db_driver
