/*
 * Holds a row lock in an open transaction on a session of its own, and watches the server's
 * process list for statements of a schema. A test can take the lock, wait with StartsRunning until
 * a blocked write shows up, call Release, and then use StillRunning to see the write finish. Both
 * watchers share one polling loop and differ in the count that ends it.
 */
#include "support/row_lock.hpp"

#include <stdexcept>
#include <thread>

#include "support/testdb.hpp"

namespace testdb {

RowLock::RowLock(const std::string& schema, const std::string& select_for_update) {
  auto engine = db_driver::Engine::Create(Options(schema));
  if (!engine) throw std::runtime_error(engine.error().message);
  // Kept as a member so that the engine lives as long as the session opened on it.
  engine_ = *engine;
  auto session = engine_->Open();
  if (!session) throw std::runtime_error(session.error().message);
  session_.emplace(std::move(*session));
  if (auto err = session_->Begin()) throw std::runtime_error(err->message);
  auto locked = session_->Query(select_for_update);
  if (!locked) throw std::runtime_error(locked.error().message);
}

RowLock::~RowLock() { Release(); }

void RowLock::Release() {
  // Makes a second call harmless: the destructor calls this again after an explicit release.
  if (!session_) return;
  (void)session_->Commit();
  session_.reset();
}

namespace {

// How many statements of the schema whose text starts with the prefix the server runs now.
int Running(db_driver::Engine& engine, const std::string& schema, const std::string& prefix) {
  // A % or _ inside the prefix acts as a wildcard as well, since the prefix becomes part of the
  // LIKE pattern.
  auto rs = engine.Query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = ? AND INFO LIKE ?",
                         {schema, prefix + "%"});
  if (!rs) throw std::runtime_error(rs.error().message);
  return static_cast<int>(std::get<std::int64_t>(rs->rows.at(0).at(0)));
}

// Looks every 20 ms until `done` holds for the count or `within` passed; the last count.
int CountUntil(const std::string& schema, const std::string& prefix, std::chrono::milliseconds within,
               bool (*done)(int)) {
  auto engine = db_driver::Engine::Create(Options());
  if (!engine) throw std::runtime_error(engine.error().message);
  const auto until = std::chrono::steady_clock::now() + within;
  for (;;) {
    const int n = Running(**engine, schema, prefix);
    // The count is tested before the time, so even a zero `within` gets one look. With 50 ms and
    // quick queries the looks come at about 0, 20, 40 and 60 ms, and the last one is returned.
    if (done(n) || std::chrono::steady_clock::now() >= until) return n;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

int StillRunning(const std::string& schema, const std::string& prefix, std::chrono::milliseconds within) {
  return CountUntil(schema, prefix, within, [](int n) { return n == 0; });
}

bool StartsRunning(const std::string& schema, const std::string& prefix, std::chrono::milliseconds within) {
  // The count is compared again because a timeout also returns, with 0.
  return CountUntil(schema, prefix, within, [](int n) { return n > 0; }) > 0;
}

}  // namespace testdb
