#pragma once
// The transaction of one job run: begun at once; statements run in it, or each on its own when it
// could not begin; committed when the run ends (a failed begin is announced and rolled back).
#include "db/tx_guard.hpp"
#include "db_driver/engine.hpp"

namespace chat {

class JobTx {
 public:
  JobTx(db_driver::Engine& engine, db::Notice notice) : engine_(engine), guard_(engine, notice) {}

  e::Result<db_driver::ResultSet> Query(const std::string& sql, const db_driver::Args& args = {});
  e::Result<db_driver::ExecResult> Exec(const std::string& sql, const db_driver::Args& args = {});
  // Ends the transaction now and gives the commit's error; later calls change nothing.
  e::Status End() { return guard_.Commit(); }

 private:
  db_driver::Engine& engine_;
  db::TxGuard guard_;
};

}  // namespace chat
