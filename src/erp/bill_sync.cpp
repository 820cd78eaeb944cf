/*
 * Pushes one bill or part record to the ERP and writes the outcome on its local row. The kind
 * number picks an entry of a constant table, which fixes the statement, the ERP bill type, the
 * shape and the table to mark. Build does the push and gives back a row id with the error, if
 * there was one; Record then marks that row, so it has to come second. Exceptions thrown on the
 * way are turned into an error status.
 */
#include "erp/bill_sync.hpp"

#include <exception>

#include "console/console.hpp"
#include "erp/mark_row.hpp"
#include "logging/log.hpp"

namespace erp {
namespace {

// The lowest id wins, so repeated syncs of one use form take its quits in id order, and a quit
// whose issync stays 0 is picked again.
constexpr const char* kQuitOfUseForm =
    "select id from bigpartquit where useForm=? and issync = 0  order by id  limit 1";

struct Kind {
  std::int64_t kind;
  const BillShape& (*shape)();  // null for the part-master push
  const char* sqlname;
  const char* bill_type;
  const char* table;  // lower case, as the installation's tables are named
};

// Kinds 1 and 6 run the same statement but differ in ERP bill type and in the table marked. Kinds
// 3 and 10 have equal entries: only the test for 3 in Build separates them.
constexpr Kind kKinds[] = {
    {1, Receipts, "syncEASPpartlaid", "006", "bigpartlaid"},
    {2, Issues, "syncEASPpartuse", "100", "bigpartuse"},
    {3, Issues, "syncEASPpartquit", "100", "bigpartquit"},
    {4, Receipts, "syncEASPpartrefund", "006", "bigpartrefund"},
    {5, nullptr, "syncEASParts", "", "parts"},
    {6, Receipts, "syncEASPpartlaid", "008", "bigparttransfer"},
    {7, TransferIssues, "syncEASPpartuse", "009", "bigpartuse"},
    {10, Issues, "syncEASPpartquit", "100", "bigpartquit"},
};

// The pointer leads into the constant table and stays valid; a number without an entry, such as 8,
// gives null.
const Kind* FindKind(std::int64_t kind) {
  for (const auto& k : kKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

// A quit given by its use form: the id of its first unsynchronised quit, else the code as it is.
nlohmann::json QuitCode(db_driver::Engine& engine, const nlohmann::json& use_form) {
  auto found = engine.Query(kQuitOfUseForm, {CodeArg(use_form)});
  // A failed lookup counts like one without a match, so the sync goes on with the code it was
  // given.
  if (!found || found->rows.empty() || found->rows.front().empty()) return use_form;
  return CellText(found->rows.front().front());
}

Built Build(const SyncEnv& env, const Kind& k, const nlohmann::json& code, const std::string& statue) {
  // This push returns a status without a row id, so the code's own text serves as the id of the
  // parts row to mark.
  if (!k.shape) return {CodeText(code), CheckEASWebServiceParts(env, statue, k.sqlname, CodeText(code))};
  // For use form "F12" whose first open quit has id 7, the statement is bound with the text "7",
  // not "F12".
  if (k.kind == 3) return SyncRows(env, QuitCode(env.engine, code), k.sqlname, k.bill_type, k.shape());
  return SyncRows(env, code, k.sqlname, k.bill_type, k.shape());
}

void Record(db_driver::Engine& engine, const Kind& k, const Built& built) {
  if (built.error) {
    logging::Info("EASBillSync err", built.error->message);
    console::WriteStdout("EASBillSync err " + built.error->message);
    // No row was read: there is no row to record the failure on.
    if (!built.row_id.empty())
      (void)MarkFailed(engine, k.table, built.row_id, built.error->message);  // logs its failure
    return;
  }
  if (!built.row_id.empty()) (void)MarkSynced(engine, k.table, built.row_id);  // logs its failure
}

// Stands in for a missing ERP client: every call fails.
class NoClient : public Erp {
 public:
  // This call has no separate error field, so the failure travels in the returned text.
  std::string RequestSession() override { return "error: " + std::string(kText); }
  Login LoginAt(const std::string&) override { return {"", std::string(kText)}; }
  Outcome InsertParts(const std::string&, const Parts&, const std::string&) override { return kText; }
  Outcome InsertPartsuselaid(const std::string&, const std::string&, const std::string&) override { return kText; }

 private:
  static constexpr const char* kText = "ERP client not started";
};

}  // namespace

e::Status EASBillSync(const SyncEnv& env, std::int64_t kind, const nlohmann::json& code, const std::string& statue) {
  try {
    console::WriteStdout("++++++++++++++++ " + std::to_string(kind) + " " + CodeText(code));
    const Kind* k = FindKind(kind);
    // An unknown kind ends here, before anything is read, sent or marked.
    if (!k) return e::Error{kUnknownKind};
    Built built = Build(env, *k, code, statue);
    Record(env.engine, *k, built);
    return built.error;
  } catch (const std::exception& fault) {
    logging::Error("EASBillSync recover err :", fault.what());
    return e::Error{fault.what()};
  } catch (...) {
    logging::Error("EASBillSync recover err :", "unknown failure");
    return e::Error{"unknown failure"};
  }
}

e::Status EASBillSync(const SyncDeps& deps, std::int64_t kind, const nlohmann::json& code, const std::string& statue) {
  // The environment only refers to this object, so it must outlive the call below; it is declared
  // even when a real client is present.
  NoClient none;
  SyncEnv env{
      .engine = *deps.engine, .erp = deps.erp ? *deps.erp : static_cast<Erp&>(none), .eas_url_tem = deps.eas_url_tem};
  return EASBillSync(env, kind, code, statue);
}

e::Status BillSyncer::Sync(std::int64_t kind, const std::string& code, const std::string& statue) {
  return EASBillSync(deps_, kind, code, statue);
}

}  // namespace erp
