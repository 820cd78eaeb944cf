#include <utility>

#include "db_driver/db_error.hpp"
#include "db_driver/deadline.hpp"
#include "db_driver/engine.hpp"
#include "db_driver/pool.hpp"
#include "db_driver/result_memory.hpp"
#include "db_driver/statement_log.hpp"

namespace db_driver {
namespace {

e::Error Closed() { return e::Error{"the database session is closed"}; }

// The rows kept, charged to the request's memory as they come; once refused, the rest of the
// result is read and dropped, and what was kept goes.
struct ChargedRows {
  ResultCharge charge;
  e::Status refused;
  bool Keep(const Row& r, std::vector<ResultSet>& sets) {
    if (refused) return false;
    refused = charge.Add(HeldBytes(r));
    if (refused) sets.clear();
    return !refused;
  }
};

// Keeps the first result set.
struct FirstSet : ResultHandler {
  std::vector<ResultSet> kept{1};
  ChargedRows charged;
  int sets = 0;
  void columns(const std::vector<Column>& cols) override {
    if (++sets == 1) kept.front().columns = cols;
  }
  void row(Row& r) override {
    if (sets == 1 && charged.Keep(r, kept)) kept.front().rows.push_back(std::move(r));
  }
};

struct AllSets : ResultHandler {
  std::vector<ResultSet> sets;
  ChargedRows charged;
  void columns(const std::vector<Column>& cols) override {
    if (!charged.refused) sets.push_back(ResultSet{cols, {}});
  }
  void row(Row& r) override {
    if (charged.Keep(r, sets)) sets.back().rows.push_back(std::move(r));
  }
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
  bool stopped() const override { return sets == 1 && sink.done(); }
};

// Whether anything of the failed statement can have reached the server.
struct Progress : ResultHandler {
  ResultHandler& inner;
  bool answered = false;
  explicit Progress(ResultHandler& h) : inner(h) {}
  void columns(const std::vector<Column>& cols) override {
    answered = true;
    inner.columns(cols);
  }
  void row(Row& r) override { inner.row(r); }
  bool stopped() const override { return inner.stopped(); }
};

}  // namespace

Session::Session(std::shared_ptr<Pool> pool, std::unique_ptr<Connection> conn, Deadline deadline)
    : pool_(std::move(pool)), conn_(std::move(conn)), deadline_(deadline) {}

Session::Session(Session&&) noexcept = default;

Session& Session::operator=(Session&& other) noexcept {
  if (this != &other) {
    Session old(std::move(*this));
    pool_ = std::move(other.pool_);
    conn_ = std::move(other.conn_);
    in_tx_ = std::exchange(other.in_tx_, false);
    sent_ = std::exchange(other.sent_, false);
    ended_by_server_ = std::exchange(other.ended_by_server_, false);
    lost_ = std::exchange(other.lost_, std::nullopt);
    deadline_ = std::exchange(other.deadline_, std::nullopt);
  }
  return *this;
}

Session::~Session() {
  if (!conn_) return;
  if (in_transaction() && Rollback()) conn_->MarkBroken();
  pool_->Release(std::move(conn_));
}

bool Session::in_transaction() const { return conn_ && (in_tx_ || conn_->InTransaction()); }

e::Status Session::Usable() const {
  if (!conn_) return Closed();
  if (lost_) return *lost_;
  if (Passed(deadline_)) return DeadlineError("before the statement was sent");
  return std::nullopt;
}

e::Status Session::Begin() {
  if (in_transaction()) return e::Error{"a transaction is already open on this session"};
  if (auto err = Usable()) return err;
  // Nothing is sent, but a connection that died while unused fails the begin, as a sent one would.
  if (!conn_->LooksAlive())
    if (auto err = conn_->Reconnect()) {
      lost_ = *err;
      return err;
    }
  in_tx_ = true;
  sent_ = false;
  ended_by_server_ = false;
  return std::nullopt;
}

e::Status Session::Commit() { return End("COMMIT"); }

e::Status Session::Rollback() { return End("ROLLBACK"); }

e::Status Session::End(const std::string& sql) {
  const bool open = sent_ || (conn_ && conn_->InTransaction());
  in_tx_ = sent_ = ended_by_server_ = false;
  if (!conn_) return Closed();
  if (!open) return std::nullopt;  // nothing of it reached the server
  if (auto err = Usable()) return err;
  if (pool_->options().show_sql) PrintStatement(sql, {});
  NoRows none;
  auto r = conn_->Run(sql, {}, none, sql == "COMMIT");
  if (!r && conn_->Broken()) lost_ = r.error();
  if (!r) return r.error();
  return std::nullopt;
}

e::Result<ExecResult> Session::Run(const std::string& sql, const Args& args, ResultHandler& handler) {
  if (auto err = Usable()) return *err;
  if (pool_->options().show_sql) PrintStatement(sql, args);
  auto result = RunOrRetry(sql, args, handler);
  if (!result && conn_->Broken()) lost_ = result.error();
  return result;
}

// Until something of a transaction went to the server, a connection found dead is replaced, and
// the statement is tried once more on a fresh one when the client sent nothing of it.
e::Result<ExecResult> Session::RunOrRetry(const std::string& sql, const Args& args, ResultHandler& handler) {
  const bool fresh = in_tx_ ? !sent_ : !conn_->InTransaction();
  for (int attempt = 0;; ++attempt) {
    if (fresh && (attempt > 0 || !conn_->LooksAlive()))
      if (auto err = conn_->Reconnect()) return *err;
    if (in_tx_) sent_ = true;
    Progress progress(handler);
    auto result = RunInMode(sql, args, progress);
    if (result || !fresh || attempt > 0 || progress.answered || !NothingWasSent(result.error().code)) return result;
  }
}

// A transaction runs with auto-commit off, so that its first statement opens it on the server;
// a statement outside one, and what follows an implicit commit inside one, with auto-commit on.
e::Result<ExecResult> Session::RunInMode(const std::string& sql, const Args& args, ResultHandler& handler) {
  const bool autocommit = !in_tx_ || ended_by_server_;
  if (conn_->Autocommit() != autocommit) {
    NoRows none;
    auto set = conn_->Run(autocommit ? "SET autocommit=1" : "SET autocommit=0", {}, none);
    if (!set) return set;
  }
  const bool was_open = conn_->InTransaction();
  auto result = conn_->Run(sql, args, handler);
  if (result && !autocommit && was_open && !conn_->InTransaction()) ended_by_server_ = true;
  return result;
}

e::Result<ResultSet> Session::Query(const std::string& sql, const Args& args) {
  FirstSet first;
  auto r = Run(sql, args, first);
  if (!r) return r.error();
  if (first.charged.refused) return *first.charged.refused;
  return std::move(first.kept.front());
}

e::Result<ExecResult> Session::Exec(const std::string& sql, const Args& args) {
  NoRows none;
  return Run(sql, args, none);
}

e::Result<std::vector<ResultSet>> Session::QueryAll(const std::string& sql, const Args& args) {
  AllSets all;
  auto r = Run(sql, args, all);
  if (!r) return r.error();
  if (all.charged.refused) return *all.charged.refused;
  return std::move(all.sets);
}

e::Status Session::Stream(const std::string& sql, const Args& args, RowSink& sink) {
  SinkFirst first(sink);
  auto r = Run(sql, args, first);
  if (!r) return r.error();
  return std::nullopt;
}

std::uint64_t Session::connection_id() { return conn_ ? conn_->id() : 0; }

}  // namespace db_driver
