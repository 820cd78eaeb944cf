/*
 * Walks a tree of nodes in order, runs the statement each one names and stores the outcome in the
 * node's "resultmaps", where later nodes can refer to it. ExecTree registers the top-level nodes
 * as holders and hands each to ExecDataParam, which chooses a query, validation, write or
 * container by type. A container runs its children for each row of its list, and they come back
 * through ExecDataParam. The first error ends the walk and is passed up. ExecRun carries the
 * holders, the written lists and the run count through all levels.
 */
#include "data_api/exec_tree.hpp"

#include <cmath>
#include <utility>

#include "console/console.hpp"
#include "data_api/binding.hpp"
#include "db/page.hpp"
#include "db/query.hpp"
#include "db/statement_store.hpp"
#include "db/value_text.hpp"
#include "text/ascii.hpp"

namespace data_api {
namespace {

enum class Kind { kFirst, kMany, kValidate, kExec, kContainer };

// The match is exact and case-sensitive, and any other type text makes the node a container that
// runs no statement of its own.
Kind KindOf(const std::string& type) {
  if (type == "s1") return Kind::kFirst;
  if (type == "sm") return Kind::kMany;
  if (type == "v") return Kind::kValidate;
  if (type == "e") return Kind::kExec;
  return Kind::kContainer;
}

e::Error ShapeError(const std::string& what) { return e::Error{"请求格式错误：" + what}; }

// The parent row's id as the part-master push takes it: a text as it is, a number's integer part.
std::string IdText(const nlohmann::json* row) {
  if (!row || !row->is_object()) return "";
  auto it = row->find("id");
  if (it == row->end()) return "";
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return interfacetostring(*it);
  if (it->is_number_float()) {
    // The range check keeps the cast defined, as 9.2e18 lies just below the int64 limit: 12.7
    // gives "12", while 1e19 gives the empty text.
    double d = std::trunc(it->get<double>());
    if (std::isfinite(d) && std::fabs(d) < 9.2e18) return std::to_string(static_cast<std::int64_t>(d));
  }
  return "";
}

// A top-level node has no parent row, so the id it queues is the empty text.
void QueuePartPush(ExecRun& run, const nlohmann::json* parent_row) {
  if (run.post_commit) run.post_commit->QueuePartPush(run.tx, IdText(parent_row), "1");
}

// Arguments follow the order of the statement's parameter list, not that of "parammaps", because
// placeholders are filled by position. A name that resolves to nothing still adds an empty text,
// which keeps the later values in their places.
e::Result<db_driver::Args> BindNode(const nlohmann::json& node, const db::ApiSql& statement, ExecRun& run,
                                    const nlohmann::json* parent_row, const std::vector<Holder>* siblings) {
  db_driver::Args args;
  auto maps = node.find("parammaps");
  if (maps == node.end() || !maps->is_object()) return args;
  ParamScope scope{run.common, run.top_level, parent_row, siblings};
  for (const auto& name : SplitParamNames(statement.params)) {
    std::string value;
    // The login name comes from the run, so an entry of that name in "parammaps" is ignored.
    if (text::Lower(name) == "jwt_username") {
      value = run.login;
    } else {
      auto resolved = ResolveParam(*maps, name, scope);
      if (!resolved) return resolved.error();
      value = std::move(resolved).value();
    }
    if (IsSensitiveName(name))
      args.emplace_back(db_driver::Secret{std::move(value)});
    else
      args.emplace_back(std::move(value));
  }
  return args;
}

// Zero dates are left out, so a reference to such a field falls back to the value in the row
// object.
FieldTimes FirstRowTimes(const db_driver::ResultSet& rs) {
  FieldTimes times;
  if (rs.rows.empty()) return times;
  const auto& row = rs.rows.front();
  for (std::size_t i = 0; i < rs.columns.size() && i < row.size(); ++i)
    if (const auto* t = std::get_if<db_driver::LocalDateTime>(&row[i]); t && !db::IsZeroDate(*t))
      times[rs.columns[i].name] = db::CellText(row[i]);
  return times;
}

// A validation passes unless its first row carries a non-empty vmsg text.
e::Status CheckValidation(const nlohmann::json& list) {
  if (list.is_array() && !list.empty() && list.front().is_object()) {
    auto vmsg = list.front().find("vmsg");
    if (vmsg != list.front().end() && vmsg->is_string() && !vmsg->get_ref<const std::string&>().empty())
      return e::Error{vmsg->get<std::string>()};
  }
  return std::nullopt;
}

// A validation that passes hands on neither rows nor times; its rows remain only in the node's
// "resultmaps". The list is passed separately because a validation does not fill the one in out.
e::Result<NodeResult> Checked(Kind kind, const nlohmann::json& list, NodeResult&& out) {
  if (kind != Kind::kValidate) return std::move(out);
  if (auto err = CheckValidation(list)) return *err;
  return NodeResult{nullptr, {}};
}

// A child node's rows go into its "resultmaps" and, copied, to its parent row's record.
e::Result<NodeResult> RunHandedQuery(nlohmann::json& node, Kind kind, const std::string& type,
                                     const db::ApiSql& statement, const db_driver::Args& args, ExecRun& run) {
  const std::int64_t size = kind == Kind::kMany ? 0 : 1;
  auto read = db::QueryMapList(run.statements.engine(), statement.sqlstr, 0, size, args);
  if (!read) {
    console::WriteStdout(type + " " + read.error().message);
    return read.error();
  }
  NodeResult out;
  out.times = FirstRowTimes(read->first);
  nlohmann::json& list = node["resultmaps"] = std::move(read->list);
  // The copy is needed because the same child node runs again for the next parent row and its
  // "resultmaps" is then overwritten, while each row's record must keep its own rows.
  if (kind != Kind::kValidate) out.list = list;
  return Checked(kind, list, std::move(out));
}

// A top-level node's rows are kept as the text they take in the answer; its "resultmaps" holds
// the first row alone, which is all that references and a validation read of it.
e::Result<NodeResult> RunQuery(nlohmann::json& node, Kind kind, const std::string& type, const db::ApiSql& statement,
                               const db_driver::Args& args, ExecRun& run) {
  const std::int64_t size = kind == Kind::kMany ? 0 : 1;
  auto read = db::QueryMapListText(run.statements.engine(), statement.sqlstr, 0, size, args);
  if (!read) {
    console::WriteStdout(type + " " + read.error().message);
    return read.error();
  }
  NodeResult out;
  // The times must be read before the next line moves the first row away.
  out.times = FirstRowTimes(read->first);
  nlohmann::json& first = node["resultmaps"] = db::Envelope(db::Shape::kMap, std::move(read->first), 0, {})["list"];
  // The node's address is what NodesText later matches, so lists are added in the order the nodes
  // run. A failure to write the rows as text travels along in unwritable and surfaces only if the
  // answer uses this list.
  run.lists.push_back(WrittenList{&node, std::move(read->text), read->unwritable});
  return Checked(kind, first, std::move(out));
}

e::Result<NodeResult> RunExec(nlohmann::json& node, const db::ApiSql& statement, const db_driver::Args& args,
                              ExecRun& run) {
  db_driver::Session* session = run.tx.session();
  if (!session) return e::Error{"no database session"};
  auto result = db::ExecQueryT(*session, statement.sqlstr, args);
  if (!result) return result.error();
  nlohmann::json handed = nlohmann::json::array();
  // Both values are copied out before the result is moved into the node. The parent row's record
  // gets a list with one object while the node keeps the plain object; FieldOf reads either shape.
  handed.push_back({{"result", (*result)["result"]}, {"LastInsertId", (*result)["LastInsertId"]}});
  node["resultmaps"] = std::move(result).value();
  return NodeResult{std::move(handed), {}};
}

// A container's rows are those already in its "resultmaps" object. Without such an object the
// children do not run and the node still succeeds.
e::Result<NodeResult> RunContainer(nlohmann::json& node, ExecRun& run) {
  auto maps = node.find("resultmaps");
  if (maps != node.end() && maps->is_object())
    if (auto err = ExitsChildrenParam(node, *maps, run)) return *err;
  return NodeResult{nullptr, {}};
}

// The statement a node runs, none for a container node.
e::Result<std::optional<db::ApiSql>> StatementOf(const nlohmann::json& node, const std::string& name, ExecRun& run) {
  auto type = node.find("type");
  if (type == node.end()) return std::optional<db::ApiSql>();
  if (!type->is_string()) return ShapeError("节点 " + name + " 的 type 不是文本");
  if (KindOf(type->get<std::string>()) == Kind::kContainer) return std::optional<db::ApiSql>();
  db_driver::Session* session = run.tx.session();
  if (!session) return e::Error{"no database session"};
  auto statement = run.statements.GetSqlByName(name, *session);
  if (!statement) return statement.error();
  // A statement with empty SQL counts as none, so its node is then handled as a container.
  if (statement->sqlstr.empty()) return std::optional<db::ApiSql>();
  return std::optional<db::ApiSql>(std::move(statement).value());
}

// One record of a child's run for a row.
struct Record {
  nlohmann::json json;
  FieldTimes times;
};

std::vector<Holder> HoldersOf(const std::vector<Record>& records) {
  std::vector<Holder> out;
  out.reserve(records.size());
  for (const auto& r : records) out.push_back(Holder{&r.json, &r.times});
  return out;
}

// Runs the whole children list once for one row. The records are collected apart and put into the
// row only after the last child, so while the children run their parent references read the row as
// it was.
e::Status RunChildrenForRow(nlohmann::json& children, nlohmann::json& row, ExecRun& run) {
  std::vector<Record> records;
  for (auto& child : children) {
    if (!child.is_object()) return ShapeError("children 的元素不是对象");
    auto rn = child.find("resultname");
    nlohmann::json resultname = rn != child.end() ? *rn : child.value("name", nlohmann::json());
    // Rebuilt for each child because the holders point into records, and a push_back that
    // reallocates would leave older pointers dangling.
    std::vector<Holder> siblings = HoldersOf(records);
    auto result = ExecDataParam(child, run, &row, &siblings);
    if (!result) return result.error();
    records.push_back(Record{{{"resultname", std::move(resultname)}, {"resultmaps", std::move(result->list)}},
                             std::move(result->times)});
  }
  nlohmann::json done = nlohmann::json::array();
  for (auto& r : records) done.push_back(std::move(r.json));
  row["children"] = std::move(done);
  return std::nullopt;
}

}  // namespace

e::Result<NodeResult> ExecDataParam(nlohmann::json& node, ExecRun& run, const nlohmann::json* parent_row,
                                    const std::vector<Holder>* siblings) {
  // One counter serves all levels, which bounds rows multiplied by children: a container with 100
  // rows and 3 plain children costs 301 runs, counting itself. The limit itself is still allowed.
  if (++run.runs > kMaxNodeRuns) return e::Error{"执行的节点超过 " + std::to_string(kMaxNodeRuns) + " 个，请求已撤销"};
  auto name_it = node.find("name");
  if (name_it == node.end() || !name_it->is_string()) return ShapeError("节点的 name 不是文本");
  const std::string name = name_it->get<std::string>();
  // Done before the statement lookup, so a container node of this name queues the push as well.
  if (name == "batchPartsSH") QueuePartPush(run, parent_row);

  auto statement = StatementOf(node, name, run);
  if (!statement) return statement.error();
  if (!*statement) return RunContainer(node, run);

  // Reading the type as text cannot fail here, since StatementOf yields a statement only for a
  // node whose type is one of the known texts.
  const std::string type = node["type"].get<std::string>();
  const Kind kind = KindOf(type);
  // Only RunContainer walks children, so a query node's children would never run; the request is
  // refused before its statement does.
  if ((kind == Kind::kFirst || kind == Kind::kMany) && node.contains("children"))
    return ShapeError("查询节点 " + name + " 不能有 children");
  auto args = BindNode(node, **statement, run, parent_row, siblings);
  if (!args) return args.error();
  if (kind == Kind::kExec) return RunExec(node, **statement, *args, run);
  if (parent_row) return RunHandedQuery(node, kind, type, **statement, *args, run);
  return RunQuery(node, kind, type, **statement, *args, run);
}

// The rows are changed in place inside the node's own "resultmaps", so each row's "children" shows
// up in the answer. A node without children is no error, but once it has them a list of objects is
// required.
e::Status ExitsChildrenParam(nlohmann::json& node, nlohmann::json& result, ExecRun& run) {
  auto children = node.find("children");
  if (children == node.end()) return std::nullopt;
  if (!children->is_array()) return ShapeError("children 不是数组");
  auto list = result.find("list");
  if (list == result.end() || !list->is_array()) return ShapeError("resultmaps 的 list 不是数组");
  for (auto& row : *list) {
    if (!row.is_object()) return ShapeError("list 的元素不是对象");
    if (auto err = RunChildrenForRow(*children, row, run)) return err;
  }
  return std::nullopt;
}

e::Status ExecTree(std::vector<nlohmann::json*>& nodes, ExecRun& run) {
  run.top_level.clear();
  // Sized once before the holders take addresses into it; growing it later would invalidate them.
  run.top_times.assign(nodes.size(), {});
  // All nodes are registered before the first one runs. One that has no "resultmaps" yet is passed
  // over by the lookup, so a reference to it finds nothing.
  for (std::size_t i = 0; i < nodes.size(); ++i) run.top_level.push_back(Holder{nodes[i], &run.top_times[i]});
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    nlohmann::json& node = *nodes[i];
    // Filled in before the node runs, so that later nodes can refer to it by its name when the
    // request gives no result name.
    if (!node.contains("resultname")) node["resultname"] = node.value("name", nlohmann::json());
    auto result = ExecDataParam(node, run, nullptr, nullptr);
    if (!result) return result.error();
    // Written into the slot the holder already points to, which makes the date-time texts visible
    // to the nodes that follow.
    run.top_times[i] = std::move(result->times);
  }
  return std::nullopt;
}

}  // namespace data_api
