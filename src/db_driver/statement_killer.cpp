/*
 * Sends KILL QUERY over one kept connection, which the mutex lets a single caller use at a time.
 * One deadline covers the wait for the mutex, the opening and the statement together.
 */
#include "db_driver/statement_killer.hpp"

#include <chrono>
#include <string>

#include "db_driver/connection.hpp"

namespace db_driver {
namespace {

constexpr auto kKillWait = std::chrono::seconds(1);

struct NoRows : ResultHandler {
  void columns(const std::vector<Column>&) override {}
  void row(Row&) override {}
};

}  // namespace

StatementKiller::StatementKiller(const EngineOptions& options) : options_(options) {}

// Defined here, where Connection is a complete type, as deleting it through the unique_ptr needs.
StatementKiller::~StatementKiller() = default;

e::Status StatementKiller::Kill(std::uint64_t connection_id) {
  const Deadline until = DeadlineClock::now() + kKillWait;
  std::unique_lock lock(mu_, *until);
  if (!lock.owns_lock()) return DeadlineError("while waiting to end a statement");
  // A kept connection may have died since the last kill; it is then replaced.
  if (conn_ && (conn_->Broken() || !conn_->LooksAlive())) conn_.reset();
  if (!conn_) {
    auto opened = Connection::Open(options_, until);
    if (!opened) return opened.error();
    conn_ = std::move(*opened);
  }
  conn_->set_deadline(until);
  NoRows none;
  auto killed = conn_->Run("KILL QUERY " + std::to_string(connection_id), {}, none);
  if (!killed) return killed.error();
  return std::nullopt;
}

}  // namespace db_driver
