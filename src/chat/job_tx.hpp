#pragma once
// The transaction of one job run: begun at once; statements run in it, or each on its own when it
// could not begin; committed when the run ends (a failed begin is announced and rolled back).
#include "db/tx_guard.hpp"
#include "models/engine.hpp"

namespace wxwork {

class JobTx {
 public:
  JobTx(models::Engine& engine, restful::Notice notice) : engine_(engine), guard_(engine, notice) {}

  e::Result<models::ResultSet> Query(const std::string& sql, const models::Args& args = {});
  e::Result<models::ExecResult> Exec(const std::string& sql, const models::Args& args = {});
  // Ends the transaction now and gives the commit's error; later calls change nothing.
  e::Status End() { return guard_.Commit(); }

 private:
  models::Engine& engine_;
  restful::TxGuard guard_;
};

}  // namespace wxwork
