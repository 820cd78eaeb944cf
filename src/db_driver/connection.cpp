/*
 * Runs statements on one MariaDB client handle through the library's non-blocking calls, which
 * Waits drives so that the deadline can end a wait. Open sets the deadline and killer before
 * Connect, because connecting already waits under them. Run sends plain SQL through the text
 * protocol and SQL with arguments through RunWithArgs, which takes the prepared statement from the
 * cache or prepares it. The broken_ flag ties the calls together: Run and Reconnect raise it
 * before risky work, and it is lowered only once the outcome is known.
 */
#include "db_driver/connection.hpp"

#include <errmsg.h>
#include <mysqld_error.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "db_driver/db_error.hpp"
#include "db_driver/library.hpp"
#include "db_driver/waits.hpp"

namespace db_driver {
namespace {

// A connection answered within this long is used without a probe. Servers drop idle connections
// after whole seconds (wait_timeout) and kills or restarts are rare; a connection reused within
// the second is taken as alive, and a statement on one that died meanwhile fails as any
// connection lost mid-statement does.
constexpr auto kTrustedIdle = std::chrono::seconds(1);

struct StmtClose {
  void operator()(MYSQL_STMT* s) const { mysql_stmt_close(s); }
};
using OwnedStmt = std::unique_ptr<MYSQL_STMT, StmtClose>;

// The start call begins the work and the cont call resumes it with the socket events that arrived;
// rc receives the result. On failure the error is read from the statement before its owner closes
// it on return.
e::Result<OwnedStmt> Prepare(Waits& w, const std::string& sql) {
  OwnedStmt stmt(mysql_stmt_init(w.handle()));
  if (!stmt) return ConnectionError(w.handle());
  int rc = 0;
  MYSQL_STMT* s = stmt.get();
  w.Drive([&] { return mysql_stmt_prepare_start(&rc, s, sql.data(), sql.size()); },
          [&](int ev) { return mysql_stmt_prepare_cont(&rc, s, ev); });
  if (rc) return StatementError(s);
  return stmt;
}

// The statement ended because it was killed, or its connection was lost meanwhile.
bool EndedByKill(unsigned number) {
  return number == ER_QUERY_INTERRUPTED || number == ER_STATEMENT_TIMEOUT || IsConnectionLost(number);
}

// A limit of zero or less leaves the library's default in place. The cap of one year, 31536000
// seconds, keeps the value within an unsigned.
void SetTimeout(MYSQL* handle, mysql_option option, std::chrono::seconds limit) {
  if (limit.count() <= 0) return;
  unsigned seconds = static_cast<unsigned>(std::min<std::int64_t>(limit.count(), 365 * 24 * 3600));
  mysql_optionsv(handle, option, &seconds);
}

}  // namespace

// Holds a reference to the options, so they must outlive the connection. A negative stmt_cache
// counts as 0, which makes RunWithArgs prepare afresh for every call.
Connection::Connection(const EngineOptions& options)
    : options_(options), cache_(options.stmt_cache > 0 ? std::size_t(options.stmt_cache) : 0) {}

Connection::~Connection() { Close(); }

e::Result<std::unique_ptr<Connection>> Connection::Open(const EngineOptions& options, const Deadline& deadline,
                                                        StatementKiller* killer) {
  std::unique_ptr<Connection> c(new Connection(options));
  c->set_deadline(deadline);
  c->killer_ = killer;
  if (auto err = c->Connect()) return *err;
  return c;
}

e::Status Connection::Connect() {
  if (Passed(deadline_)) return DeadlineError("before connecting");
  InitClientLibrary();
  handle_ = mysql_init(nullptr);
  if (!handle_) return e::Error{"out of memory for a database connection"};
  unsigned no_local_files = 0;
  my_bool no_reconnect = 0;
  mysql_optionsv(handle_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  mysql_optionsv(handle_, MYSQL_OPT_LOCAL_INFILE, &no_local_files);
  // An automatic reconnect would silently drop the open transaction and the prepared statements,
  // so a lost connection has to surface as an error.
  mysql_optionsv(handle_, MYSQL_OPT_RECONNECT, &no_reconnect);
  // The start and cont calls need this option, and it must be set before connecting.
  mysql_optionsv(handle_, MYSQL_OPT_NONBLOCK, 0);
  SetTimeout(handle_, MYSQL_OPT_CONNECT_TIMEOUT, options_.connect_timeout);
  SetTimeout(handle_, MYSQL_OPT_READ_TIMEOUT, options_.read_timeout);
  SetTimeout(handle_, MYSQL_OPT_WRITE_TIMEOUT, options_.write_timeout);
  // The client library takes the Unix socket for the host name "localhost", so that name is passed
  // with the socket path and port 0.
  const bool local = !options_.unix_socket.empty();
  const char* db = options_.database.empty() ? nullptr : options_.database.c_str();
  MYSQL* connected = nullptr;
  Waits waits(handle_, deadline_);
  waits.Drive(
      [&] {
        return mysql_real_connect_start(&connected, handle_, local ? "localhost" : options_.host.c_str(),
                                        options_.user.c_str(), options_.password.c_str(), db, local ? 0 : options_.port,
                                        local ? options_.unix_socket.c_str() : nullptr, CLIENT_MULTI_RESULTS);
      },
      [&](int ev) { return mysql_real_connect_cont(&connected, handle_, ev); });
  if (!connected) {
    // The error is built before Close, which frees the handle that the message is read from.
    e::Error err = waits.expired() ? DeadlineError("while connecting") : ConnectionError(handle_);
    Close();
    return err;
  }
  broken_ = false;
  last_used_ = std::chrono::steady_clock::now();
  return std::nullopt;
}

// The cached statements were prepared on this handle, so they go first. The handle is then nulled,
// so that another call, such as the destructor's after a failed connect, does not close it twice.
void Connection::Close() {
  cache_.Clear();
  if (handle_) mysql_close(handle_);
  handle_ = nullptr;
}

e::Status Connection::Reconnect() {
  Close();
  // Stays set when Connect fails; its success path clears it.
  broken_ = true;
  return Connect();
}

bool Connection::Alive() const {
  if (!handle_) return false;
  int fd = mysql_get_socket(handle_);
  if (fd < 0) return false;
  char byte;
  ssize_t n;
  // Peeking leaves any data in the socket, and MSG_DONTWAIT returns at once when there is none. A
  // signal may interrupt the call, so EINTR is tried again.
  do n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  while (n < 0 && errno == EINTR);
  // An unused connection has nothing to read: data there is an error notice, 0 is end of stream.
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

bool Connection::LooksAlive() {
  const auto now = std::chrono::steady_clock::now();
  if (handle_ && now - last_used_ < kTrustedIdle) return true;
  if (!Alive()) return false;
  // A passed probe counts as a sign of life: after 5 idle seconds the socket is probed once, and
  // calls within the next second skip the probe.
  last_used_ = now;
  return true;
}

// Reads the flags the client kept from the server's last answer, without asking the server. With
// no handle the result is 0, so neither a transaction nor auto-commit is reported.
unsigned Connection::ServerStatus() const {
  unsigned status = 0;
  if (handle_) mariadb_get_infov(handle_, MARIADB_CONNECTION_SERVER_STATUS, &status);
  return status;
}

bool Connection::InTransaction() const { return (ServerStatus() & SERVER_STATUS_IN_TRANS) != 0; }

bool Connection::Autocommit() const { return (ServerStatus() & SERVER_STATUS_AUTOCOMMIT) != 0; }

bool Connection::Reusable() const { return handle_ && !broken_ && !InTransaction(); }

std::uint64_t Connection::id() const { return handle_ ? mysql_thread_id(handle_) : 0; }

// Without a deadline or a killer the result is empty and names no statement to end. Otherwise the
// last field says whether the statement may commit by itself.
StatementEnd Connection::EndAtDeadline(bool commits) const {
  if (!deadline_ || !killer_) return {};
  return {killer_, id(), commits || Autocommit()};
}

e::Result<ExecResult> Connection::Run(const std::string& sql, const Args& args, ResultHandler& handler, bool commits) {
  // Uses the number that NothingWasSent recognises, since the statement cannot have reached the
  // server.
  if (!handle_) return DatabaseError(CR_SERVER_GONE_ERROR, "Server has gone away");
  // Returns before broken_ is touched, so a connection that was fit for use remains so.
  if (Passed(deadline_)) return DeadlineError("before the statement was sent");
  // Stays set when the handler throws halfway through a result: the connection is then unusable.
  broken_ = true;
  // Taken before sending, so the connection id and auto-commit mode are those the statement starts
  // under.
  const StatementEnd end = EndAtDeadline(commits);
  Waits waits(handle_, deadline_, end);
  auto result = args.empty() ? RunText(waits, sql, handler) : RunWithArgs(waits, sql, args, handler);
  // A kill alone does not replace the error: a statement that failed by itself, say on a duplicate
  // key, keeps its own. DeadlineError carries the number of a lost connection, so the assignment
  // to broken_ below marks the connection as unusable.
  if (!result && (waits.expired() || (waits.killed() && EndedByKill(result.error().code))))
    result = DeadlineError("while waiting for the server");
  if (waits.left_running()) left_running_ = end.connection_id;
  // A kill that came after the statement's end may still hit the next one; a result read in part
  // was cut off.
  broken_ = waits.killed() || handler.stopped() || (!result.ok() && IsConnectionLost(result.error().code));
  last_used_ = std::chrono::steady_clock::now();
  return result;
}

e::Result<ExecResult> Connection::RunWithArgs(Waits& waits, const std::string& sql, const Args& args,
                                              ResultHandler& handler) {
  // Without a cache the statement belongs to this call and is closed on return, after its results
  // were handled.
  if (cache_.capacity() == 0) {
    auto stmt = Prepare(waits, sql);
    if (!stmt) return stmt.error();
    if (Passed(deadline_)) return DeadlineError("before the statement was sent");
    return RunPrepared(waits, stmt->get(), args, handler);
  }
  MYSQL_STMT* stmt = cache_.Find(sql);
  if (!stmt) {
    auto prepared = Prepare(waits, sql);
    if (!prepared) return prepared.error();
    stmt = prepared->release();
    // After release() nothing else holds the statement, so it goes into the cache before the
    // deadline check can return.
    cache_.Put(sql, stmt);
    // Preparing took a round trip to the server, so the check made in Run may be out of date by
    // now.
    if (Passed(deadline_)) return DeadlineError("before the statement was sent");
  }
  auto result = RunPrepared(waits, stmt, args, handler);
  if (!result) cache_.Drop(sql);  // may hold unread results
  return result;
}

}  // namespace db_driver
