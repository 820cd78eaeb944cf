/*
 * Runs statements on one pooled connection and returns that connection when the session ends. The
 * public calls choose a ResultHandler for the form of result they want and go through
 * Session::Run, which checks the session's state before RunOn talks to the connection. RunOn may
 * replace a dead connection, but only outside a transaction. Once a connection is lost for good,
 * the error is kept in `lost_` and answers later statements.
 */
#include <utility>

#include "models/db_error.hpp"
#include "models/deadline.hpp"
#include "models/engine.hpp"
#include "models/pool.hpp"
#include "models/statement_log.hpp"

namespace models {
namespace {

e::Error Closed() { return e::Error{"the database session is closed"}; }

// Keeps the first result set.
struct FirstSet : ResultHandler {
  ResultSet set;
  int sets = 0;
  void columns(const std::vector<Column>& cols) override {
    // Later result sets are counted but their columns and rows are dropped.
    if (++sets == 1) set.columns = cols;
  }
  void row(Row& r) override {
    if (sets == 1) set.rows.push_back(std::move(r));
  }
};

struct AllSets : ResultHandler {
  std::vector<ResultSet> sets;
  void columns(const std::vector<Column>& cols) override { sets.push_back(ResultSet{cols, {}}); }
  // Rows go to the set opened last, so columns() has to come before the first row; back() on an
  // empty vector is undefined.
  void row(Row& r) override { sets.back().rows.push_back(std::move(r)); }
};

struct NoRows : ResultHandler {
  void columns(const std::vector<Column>&) override {}
  void row(Row&) override {}
};

// Hands the first result set to the sink as it arrives.
struct SinkFirst : ResultHandler {
  RowSink& sink;
  int sets = 0;
  explicit SinkFirst(RowSink& s) : sink(s) {}
  void columns(const std::vector<Column>& cols) override {
    if (++sets == 1) sink.columns(cols);
  }
  void row(Row& r) override {
    if (sets == 1) sink.row(r);
  }
};

// Whether anything of the failed statement can have reached the server.
struct Progress : ResultHandler {
  ResultHandler& inner;
  bool answered = false;
  explicit Progress(ResultHandler& h) : inner(h) {}
  void columns(const std::vector<Column>& cols) override {
    // Columns mean that the server has executed something, so RunOn must not send the statement
    // again.
    answered = true;
    inner.columns(cols);
  }
  void row(Row& r) override { inner.row(r); }
};

// Runs one statement. A connection found dead while no transaction is open on it is replaced,
// and the statement is tried once more when the client sent nothing of it.
e::Result<ExecResult> RunOn(Connection& conn, bool in_tx, const std::string& sql, const Args& args,
                            ResultHandler& handler) {
  for (int attempt = 0;; ++attempt) {
    // Inside a transaction there is no reconnecting: a new connection would lack the earlier
    // statements, and the rest would run without them.
    if (attempt > 0 || (!in_tx && !conn.Alive()))
      if (auto err = conn.Reconnect()) return *err;
    Progress progress(handler);
    auto result = conn.Run(sql, args, progress);
    // A second run is allowed only after a first attempt outside a transaction that brought no
    // columns and failed with a code showing that nothing was sent. Otherwise an INSERT could be
    // carried out twice.
    if (result || in_tx || attempt > 0 || progress.answered || !NothingWasSent(result.error().code)) return result;
  }
}

}  // namespace

Session::Session(std::shared_ptr<Pool> pool, std::unique_ptr<Connection> conn, Deadline deadline)
    : pool_(std::move(pool)), conn_(std::move(conn)), deadline_(deadline) {}

Session::Session(Session&&) noexcept = default;

Session& Session::operator=(Session&& other) noexcept {
  if (this != &other) {
    // `old` takes over this session's connection and pool, and its destructor at the end of the
    // block rolls back and releases them. Overwriting the members directly would skip both.
    Session old(std::move(*this));
    pool_ = std::move(other.pool_);
    conn_ = std::move(other.conn_);
    in_tx_ = std::exchange(other.in_tx_, false);
    lost_ = std::exchange(other.lost_, std::nullopt);
    deadline_ = std::exchange(other.deadline_, std::nullopt);
  }
  return *this;
}

Session::~Session() {
  // A moved-from session has no connection and nothing to give back.
  if (!conn_) return;
  // Rollback() yields a value on failure. It also fails without sending anything when the deadline
  // has passed or the connection is lost; the connection is then marked broken, since its
  // transaction may still be open.
  if (in_transaction() && Rollback()) conn_->MarkBroken();
  pool_->Release(std::move(conn_));
}

// The connection is asked as well, so a transaction that was not opened by Begin() counts too.
bool Session::in_transaction() const { return conn_ && (in_tx_ || conn_->InTransaction()); }

e::Status Session::Begin() {
  if (in_transaction()) return e::Error{"a transaction is already open on this session"};
  auto r = Exec("START TRANSACTION");
  if (!r) return r.error();
  // Set only after success, so START TRANSACTION itself may still run on a replaced connection.
  in_tx_ = true;
  return std::nullopt;
}

e::Status Session::Commit() {
  auto r = Exec("COMMIT");
  // Cleared even when COMMIT fails; from then on only the connection's own report tells whether a
  // transaction is open.
  in_tx_ = false;
  if (!r) return r.error();
  return std::nullopt;
}

e::Status Session::Rollback() {
  auto r = Exec("ROLLBACK");
  in_tx_ = false;
  if (!r) return r.error();
  return std::nullopt;
}

e::Result<ExecResult> Session::Run(const std::string& sql, const Args& args, ResultHandler& handler) {
  if (!conn_) return Closed();
  // Repeats the first loss instead of reconnecting, so the caller cannot carry on unaware that the
  // session's state is gone.
  if (lost_) return *lost_;
  if (Passed(deadline_)) return DeadlineError("before the statement was sent");
  if (pool_->options().show_sql) PrintStatement(sql, args);
  auto result = RunOn(*conn_, in_transaction(), sql, args, handler);
  // An ordinary SQL error leaves the session usable; only a broken connection is remembered.
  if (!result && conn_->Broken()) lost_ = result.error();
  return result;
}

e::Result<ResultSet> Session::Query(const std::string& sql, const Args& args) {
  FirstSet first;
  auto r = Run(sql, args, first);
  if (!r) return r.error();
  return std::move(first.set);
}

e::Result<ExecResult> Session::Exec(const std::string& sql, const Args& args) {
  NoRows none;
  return Run(sql, args, none);
}

e::Result<std::vector<ResultSet>> Session::QueryAll(const std::string& sql, const Args& args) {
  AllSets all;
  auto r = Run(sql, args, all);
  if (!r) return r.error();
  return std::move(all.sets);
}

// Rows reach the sink while the statement runs, so it may already hold some of them when an error
// is returned.
e::Status Session::Stream(const std::string& sql, const Args& args, RowSink& sink) {
  SinkFirst first(sink);
  auto r = Run(sql, args, first);
  if (!r) return r.error();
  return std::nullopt;
}

std::uint64_t Session::connection_id() { return conn_ ? conn_->id() : 0; }

}  // namespace models
