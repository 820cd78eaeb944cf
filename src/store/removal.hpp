#pragma once
// What the document and picture removals share: their transaction, whose failed steps are
// answered, the check that no row names a file any longer, and the removal's console line.
#include <functional>
#include <string>

#include "app/reply.hpp"
#include "db/tx_guard.hpp"
#include "db_driver/engine.hpp"
#include "e/result.hpp"

namespace store {

// A removal's transaction. A failed step is watched, so that the
// transaction rolls back, and answered {"code":200,"data":text(error),"msg":"fail"}.
class RemovalTx {
 public:
  using Text = std::function<std::string(const e::Error& error)>;
  RemovalTx(const app::Reply& reply, db_driver::Engine& engine, Text text);

  // The session; null when there is none, answered as a failed step.
  db_driver::Session* OpenSession();
  void Fail(const e::Error& error);
  // Ends the transaction; false when the commit failed, answered with the commit's message.
  bool Commit();

 private:
  const app::Reply& reply_;
  Text text_;
  db::TxGuard tx_;
};

// Whether a row still names the file; count_sql counts the rows of a subfolder ("" for the
// root) and a name, in that order.
e::Result<bool> StillNamed(db_driver::Session& session, const char* count_sql, const std::string& sub,
                           const std::string& name);

// "file remove OK!" or "file remove Error!" with the error on the next line, on the console.
void PrintRemoval(const e::Status& removed);

}  // namespace store
