#include "support/row_lock.hpp"

#include <stdexcept>
#include <thread>

#include "support/testdb.hpp"

namespace testdb {

RowLock::RowLock(const std::string& schema, const std::string& select_for_update) {
  auto engine = db_driver::Engine::Create(Options(schema));
  if (!engine) throw std::runtime_error(engine.error().message);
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
  if (!session_) return;
  (void)session_->Commit();
  session_.reset();
}

int StillRunning(const std::string& schema, const std::string& prefix, std::chrono::milliseconds within) {
  auto engine = db_driver::Engine::Create(Options());
  if (!engine) throw std::runtime_error(engine.error().message);
  const auto until = std::chrono::steady_clock::now() + within;
  for (;;) {
    auto rs = (*engine)->Query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = ? AND INFO LIKE ?",
                               {schema, prefix + "%"});
    if (!rs) throw std::runtime_error(rs.error().message);
    const auto n = static_cast<int>(std::get<std::int64_t>(rs->rows.at(0).at(0)));
    if (n == 0 || std::chrono::steady_clock::now() >= until) return n;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace testdb
