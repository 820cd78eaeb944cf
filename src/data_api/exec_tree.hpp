#pragma once
// The statement-tree executor: runs the nodes of a request document in order, queries outside
// the request's transaction and writes on it, with the node results written into the document.
#include <cstddef>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data_api/exec_params.hpp"
#include "db/post_commit.hpp"
#include "db/statement_store.hpp"
#include "db/tx_guard.hpp"
#include "e/result.hpp"

namespace data_api {

// At most this many node runs per request.
inline constexpr std::size_t kMaxNodeRuns = 10000;

// The rows of a top-level query node as the JSON text of its "resultmaps", which holds only the
// first row (for references to it) until the answer is written.
struct WrittenList {
  const nlohmann::json* node;
  std::string text;
  std::exception_ptr unwritable;  // thrown where the text goes into the answer
};

// What one request's run shares: the statements, its common values, its top-level nodes, its
// transaction.
struct ExecRun {
  db::StatementStore& statements;
  nlohmann::json& common;
  std::vector<Holder> top_level{};
  std::vector<FieldTimes> top_times{};  // one per top-level node
  db::TxGuard& tx;
  const db::PostCommit* post_commit;  // where the part-master pushes go; none: they are left out
  std::string login;                  // bound for every parameter named jwt_username (any case)
  std::size_t runs = 0;
  std::vector<WrittenList> lists{};  // in the order of their nodes
};

// What a node hands back to its parent's child record, and the first row's date-time fields.
// NOLINTNEXTLINE(bugprone-exception-escape): the throw it sees is inside nlohmann::json's noexcept members
struct NodeResult {
  nlohmann::json list;  // null for nothing, and for a top-level node (its rows stay in its resultmaps)
  FieldTimes times;
};

// Runs one node as its type says ("s1", "sm", "v", "e", else a container of children).
e::Result<NodeResult> ExecDataParam(nlohmann::json& node, ExecRun& run, const nlohmann::json* parent_row,
                                    const std::vector<Holder>* siblings);

// Runs the node's children once per row of result["list"], setting each row's "children".
e::Status ExitsChildrenParam(nlohmann::json& node, nlohmann::json& result, ExecRun& run);

// Runs the top-level nodes of the document's "data" in order; the first error stops the run.
e::Status ExecTree(std::vector<nlohmann::json*>& nodes, ExecRun& run);

}  // namespace data_api
