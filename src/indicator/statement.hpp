#pragma once
// The indicator statements of table apisql, looked up afresh for every block and bound by the
// names of their params lists.
#include <map>
#include <string>

#include "db_driver/engine.hpp"
#include "e/result.hpp"

namespace indicator {

struct Statement {
  std::string sql;
  std::string params;  // comma-separated binding names, in placeholder order
};

// Binding name to value: month, pastureId, departmentId as far as a use has them.
using Bindings = std::map<std::string, db_driver::Arg>;

// The enabled statement of that name, read straight from apisql (no cache); an error when the
// lookup fails or finds no enabled row.
e::Result<Statement> LookupStatement(db_driver::Engine& engine, const std::string& name);

// The values for the params list: each blank-trimmed name's value, NULL for a name not bound;
// nothing for an empty list.
db_driver::Args BindParams(const std::string& params, const Bindings& bindings);

// A database value passed on as a statement value, its type kept.
db_driver::Arg ArgOf(const db_driver::Cell& cell);

}  // namespace indicator
