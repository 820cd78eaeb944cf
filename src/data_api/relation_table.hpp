#pragma once
// Which tables the relation rewrite may change: a base table of the current schema whose columns,
// apart from an auto-increment key, are exactly the key column and the value column.
#include <optional>
#include <string>
#include <vector>

#include "db_driver/engine.hpp"
#include "e/result.hpp"

namespace data_api {

// The checks that need no database: two distinct columns, a table that is never rewritten
// (apisql, user, err_msg) and the list `allowed` ([server] RelationTables) when it is not empty.
// Gives why the table is refused, none when it passes. The names are plain identifiers already.
std::optional<std::string> RelationNameRefusal(const std::string& table, const std::string& key_column,
                                               const std::string& value_column,
                                               const std::vector<std::string>& allowed);

// The table as the schema names it, or why it is refused.
struct RelationTable {
  std::string name;
  std::string refusal;  // empty: a relation table of these two columns
};

// Reads the table and its columns from information_schema on the session (names compared
// without regard to case).
e::Result<RelationTable> CheckRelationTable(db_driver::Session& session, const std::string& table,
                                            const std::string& key_column, const std::string& value_column);

}  // namespace data_api
