/*
 * Decides whether a table may be rewritten as a relation of two columns. RelationNameRefusal works
 * on the names alone, while CheckRelationTable asks information_schema about the table's kind and
 * columns. In both, a refusal is a text for the caller, kept apart from the error that a failed
 * query gives.
 */
#include "data_api/relation_table.hpp"

#include <algorithm>
#include <variant>
#include <vector>

#include "text/ascii.hpp"

namespace data_api {
namespace {

// Both sides are lowered, so where the server tells names apart by case, "Log" and "log" can both
// match; the caller then refuses because it wants exactly one row.
const char kTables[] =
    "SELECT TABLE_NAME, TABLE_TYPE FROM information_schema.TABLES"
    " WHERE TABLE_SCHEMA = DATABASE() AND LOWER(TABLE_NAME) = LOWER(?)";
// By the name the schema gives, so that only that table is opened.
const char kColumns[] =
    "SELECT COLUMN_NAME, EXTRA FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?";

bool IsNeverRewritten(const std::string& table) {
  for (const char* t : {"apisql", "user", "err_msg"})
    if (text::IEquals(table, t)) return true;
  return false;
}

bool IsListed(const std::string& table, const std::vector<std::string>& list) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& t) { return text::IEquals(table, t); });
}

// A cell that holds no text, NULL included, reads as empty.
std::string TextCell(const db_driver::Cell& cell) {
  const auto* s = std::get_if<std::string>(&cell);
  return s ? *s : std::string();
}

bool IsAutoIncrement(const std::string& extra) {
  return text::Lower(extra).find("auto_increment") != std::string::npos;
}

// The columns apart from an auto-increment key are the two named ones, each once.
bool HasExactlyTheColumns(const db_driver::ResultSet& columns, const std::string& key_column,
                          const std::string& value_column) {
  int key = 0, value = 0, others = 0;
  for (const auto& row : columns.rows) {
    const std::string name = TextCell(row.at(0));
    // Skipped before the names are compared, so a key column that is itself auto-increment is
    // never counted and the table is refused. With an auto-increment id, user_id and role_id the
    // counts are 1, 1 and 0 and the table passes; one more column "note" makes others 1 and it
    // fails.
    if (IsAutoIncrement(TextCell(row.at(1)))) continue;
    if (text::IEquals(name, key_column))
      ++key;
    else if (text::IEquals(name, value_column))
      ++value;
    else
      ++others;
  }
  return key == 1 && value == 1 && others == 0;
}

}  // namespace

std::optional<std::string> RelationNameRefusal(const std::string& table, const std::string& key_column,
                                               const std::string& value_column,
                                               const std::vector<std::string>& allowed) {
  // One column in both roles could not pass the later check either, as it would be counted only as
  // the key.
  if (text::IEquals(key_column, value_column)) return "键列与值列不能相同";
  if (IsNeverRewritten(table)) return "表 " + table + " 不允许改写";
  // An empty list sets no limit, but the tables refused above stay refused even when listed.
  if (!allowed.empty() && !IsListed(table, allowed)) return "表 " + table + " 不在 RelationTables 之列";
  return std::nullopt;
}

e::Result<RelationTable> CheckRelationTable(db_driver::Session& session, const std::string& table,
                                            const std::string& key_column, const std::string& value_column) {
  auto tables = session.Query(kTables, {table});
  if (!tables) return tables.error();
  // A view has another TABLE_TYPE and is refused here, as is a name with no match.
  if (tables->rows.size() != 1 || TextCell(tables->rows[0].at(1)) != "BASE TABLE")
    return RelationTable{"", "表 " + table + " 不是当前库的基本表"};
  RelationTable found{TextCell(tables->rows[0].at(0)), ""};
  auto columns = session.Query(kColumns, {found.name});
  if (!columns) return columns.error();
  // The name stays filled in when the columns do not fit, so callers must test refusal and not
  // whether name is empty.
  if (!HasExactlyTheColumns(*columns, key_column, value_column))
    found.refusal = "表 " + table + " 不是 " + key_column + " 与 " + value_column + " 两列的关系表";
  return found;
}

}  // namespace data_api
