/*
 * Makes the set of values stored for one key in a relation table equal to the list in the request.
 * The names are checked first by form and against the configured tables, then against the database
 * inside the transaction. Only after that does Rewrite insert the missing pairs and delete the
 * surplus ones, so both steps commit or roll back together.
 */
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/json_body.hpp"
#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "data_api/data_api.hpp"
#include "data_api/relation_table.hpp"
#include "db/query.hpp"
#include "db/tx_guard.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"

namespace data_api {
namespace {

// One requested rewrite: the rows of table whose key_column equals key should hold exactly values
// in value_column.
struct Relation {
  std::string table, key_column, key, value_column;
  std::vector<std::string> values;
};

Relation ReadRelation(const nlohmann::json& body) {
  Relation r{app::Text(body, "name"),
             app::Text(body, "dataname"),
             app::Text(body, "datavalue"),
             app::Text(body, "valuename"),
             {}};
  // If "values" is missing or is no array, the list stays empty, and the rewrite then deletes all
  // rows of the key.
  if (app::Has(body, "values") && body["values"].is_array())
    for (const auto& v : body["values"]) r.values.push_back(app::TextOf(v));
  return r;
}

bool IsWordChar(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
}

bool IsIdentifier(std::string_view s) {
  // 64 characters is MySQL's limit for table and column names.
  if (s.empty() || s.size() > 64) return false;
  for (char ch : s)
    if (!IsWordChar(ch)) return false;
  return true;
}

// Why the names are refused before the database is asked: the table and both columns must be
// plain identifiers, and the table one that may be rewritten at all.
std::optional<std::string> NameRefusal(const Relation& r, const std::vector<std::string>& allowed) {
  if (!IsIdentifier(r.table) || !IsIdentifier(r.key_column) || !IsIdentifier(r.value_column)) return "表名或列名不合法";
  return RelationNameRefusal(r.table, r.key_column, r.value_column, allowed);
}

void Refuse(app::Reply& reply, const Relation& r, const std::string& why) {
  logging::Error("UpdateDataRelation refused", r.table, r.key_column, r.value_column, why);
  reply.Response(200, e::ERROR, why);
}

// Adds no escaping. The column names have passed IsIdentifier, which admits no backtick, and the
// table name comes from CheckRelationTable.
std::string Quoted(const std::string& id) { return "`" + id + "`"; }

// The pair is selected from dual only when no such row exists, so rows already present stay
// untouched.
std::string InsertMissing(const Relation& r) {
  return "INSERT INTO " + Quoted(r.table) + " (" + Quoted(r.key_column) + ", " + Quoted(r.value_column) +
         ") SELECT DISTINCT ?, ? FROM dual WHERE NOT EXISTS (SELECT 1 FROM " + Quoted(r.table) + " WHERE " +
         Quoted(r.value_column) + " = ? AND " + Quoted(r.key_column) + " = ?)";
}

std::string DeleteOthers(const Relation& r, db_driver::Args& args) {
  std::string sql = "DELETE FROM " + Quoted(r.table) + " WHERE " + Quoted(r.key_column) + " = ?";
  args.emplace_back(r.key);
  // An empty list must end here, since NOT IN () is not valid SQL.
  if (r.values.empty()) return sql;
  sql += " AND " + Quoted(r.value_column) + " NOT IN (";
  for (std::size_t i = 0; i < r.values.size(); ++i) {
    sql += i ? ", ?" : "?";
    args.emplace_back(r.values[i]);
  }
  return sql + ")";
}

// Example: key 7 holds a and c, and the request lists a and b. The inserts add b, the delete
// removes c, and the returned result is that of the delete alone.
e::Result<nlohmann::json> Rewrite(const Relation& r, db_driver::Session& session) {
  const std::string insert = InsertMissing(r);
  for (const auto& v : r.values) {
    // The arguments follow the placeholders: key and value for the new row, then value and key for
    // the existence test.
    auto added = db::ExecQueryT(session, insert, {r.key, v, v, r.key});
    if (!added) return added.error();
  }
  db_driver::Args args;
  std::string sql = DeleteOthers(r, args);
  return db::ExecQueryT(session, sql, args);
}

}  // namespace

void UpdateDataRelation(http::Context& c, const app::Services& services) {
  app::Reply reply{c};
  auto read = app::ReadJsonBodyOrRefuse(c);
  if (!read) return;
  Relation r = ReadRelation(read->value);
  logging::Info("UpdateDataRelation ", c.values, c.remote_addr, r.table, r.key_column, r.key, r.value_column);
  if (auto why = NameRefusal(r, services.server.RelationTables)) return Refuse(reply, r, *why);

  db::TxGuard tx(services.engine(), db::Notice::kConsole);
  if (tx.watched()) return reply.Response(200, e::ERROR, tx.watched()->message);
  // Runs on the transaction's session, as the rewrite does.
  auto checked = CheckRelationTable(*tx.session(), r.table, r.key_column, r.value_column);
  if (!checked) {
    tx.Fail(checked.error());
    (void)tx.Commit();  // rolls back
    return reply.Response(200, e::ERROR, checked.error().message);
  }
  if (!checked->refusal.empty()) {
    (void)tx.Commit();  // nothing written; a failed commit is logged
    return Refuse(reply, r, checked->refusal);
  }
  // The statements below use the table name that the check returned, not the one from the request.
  r.table = checked->name;
  auto result = Rewrite(r, *tx.session());
  if (!result) {
    tx.Fail(result.error());
    (void)tx.Commit();  // rolls back
    return reply.Response(200, e::ERROR, result.error().message);
  }
  // Success is answered only after the commit, so a failed commit reaches the caller as an error.
  if (auto err = tx.Commit()) return reply.Response(200, e::ERROR, err->message);
  reply.Response(200, e::SUCCESS, *result);
}

}  // namespace data_api
