/*
 * Runs the tree of statements in the request's "data" around one transaction and answers with a
 * success text or with the nodes themselves. The shared values are taken out of the document, the
 * transaction begins, the tree runs, and the commit comes before the answer is built, so success
 * is reported only for committed work. The node pointers lead into the document, which has to stay
 * alive and unmoved until the answer is written.
 */
#include <vector>

#include "app/db_failure.hpp"
#include "app/json_body.hpp"
#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "console/console.hpp"
#include "data_api/data_api.hpp"
#include "data_api/exec_answer.hpp"
#include "data_api/exec_tree.hpp"
#include "db/post_commit.hpp"
#include "db/tx_guard.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"

namespace data_api {
namespace {

const char kNotAnObject[] = "请求体不是 JSON 对象";

// The object elements of "data", in order.
std::vector<nlohmann::json*> NodesOf(nlohmann::json& doc) {
  std::vector<nlohmann::json*> nodes;
  auto data = doc.find("data");
  if (data == doc.end() || !data->is_array()) return nodes;
  for (auto& node : *data)
    if (node.is_object()) nodes.push_back(&node);
  return nodes;
}

// Anything but a missing, null or empty-text "returnmap" asks for the nodes, so false and 0 do
// too.
bool AsksForNodes(const nlohmann::json& common) {
  auto it = common.find("returnmap");
  return it != common.end() && !it->is_null() && !(it->is_string() && it->get_ref<const std::string&>().empty());
}

// The shared values, taken out of the document (only the run reads them).
nlohmann::json TakeCommon(nlohmann::json& doc) {
  auto it = doc.find("common");
  if (it == doc.end() || !it->is_object()) return nlohmann::json::object();
  return std::move(*it);
}

const nlohmann::json& DataOf(const nlohmann::json& doc) {
  static const nlohmann::json none;
  auto it = doc.find("data");
  return it == doc.end() ? none : *it;
}

}  // namespace

void ExecDataByConfig(http::Context& c, const app::Services& services) {
  app::Reply reply{c};
  auto read = app::ReadJsonBodyOrRefuse(c);
  if (!read) return;
  nlohmann::json& doc = read->value;
  if (!doc.is_object()) {
    console::WriteStdout(std::string("error:") + kNotAnObject);
    return app::AnswerDbError(reply, services.statements->errors(), kNotAnObject);
  }
  // An object "common" is moved out, so from here on the document holds null in its place and the
  // values must be read from this variable.
  nlohmann::json common = TakeCommon(doc);
  logging::Info("ExecDataByConfig ", c.values, c.remote_addr, app::TextOf(common), app::TextOf(DataOf(doc)));

  auto& statements = *services.statements;
  db::TxGuard tx(statements.engine(), db::Notice::kConsole);
  if (app::AnswerFailedBegin(reply, statements.errors(), tx)) return;
  if (services.post_commit) services.post_commit->QueueBillHandover(tx, doc);
  // Overwrites a jwt_username sent in "common", so that a "common.jwt_username" reference gives
  // the logged-in user. It follows the log line, which therefore shows the values as they were
  // sent.
  if (c.login_name) common["jwt_username"] = *c.login_name;

  std::vector<nlohmann::json*> nodes = NodesOf(doc);
  ExecRun run{.statements = statements,
              .common = common,
              .tx = tx,
              .post_commit = services.post_commit,
              .login = c.login_name.value_or("")};
  if (auto err = ExecTree(nodes, run))
    return app::AnswerTxError(reply, statements.errors(), tx, *err, app::TxEnd::kNow, "ExecDataParam error:");
  if (auto err = tx.Commit()) return app::AnswerDbError(reply, statements.errors(), err->message);
  // NodesText pairs the written lists with the nodes by address and order, so neither may be
  // rearranged after the run.
  if (AsksForNodes(common)) return reply.ResponseRawTaken(200, e::SUCCESS, NodesText(nodes, std::move(run.lists)));
  reply.Response(200, e::SUCCESS, "成功执行！");
}

}  // namespace data_api
