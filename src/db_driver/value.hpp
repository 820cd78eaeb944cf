#pragma once
// Values that cross the database boundary.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "clocks/local_date_time.hpp"
#include "text/secret.hpp"

namespace db_driver {

// A DATE, DATETIME or TIMESTAMP column read as a local time.
using LocalDateTime = clocks::LocalDateTime;

// One column value of a result row. NULL is std::monostate. Character, DECIMAL, TIME and other
// byte columns are text; integers are int64 (uint64 for unsigned values beyond int64); FLOAT
// and DOUBLE are double (FLOAT passes through single precision first).
using Cell = std::variant<std::monostate, std::int64_t, std::uint64_t, double, std::string, LocalDateTime>;

inline bool IsNull(const Cell& c) { return c.index() == 0; }

struct Column {
  std::string name;       // column name (or alias) as selected
  std::string type_name;  // database type name in capitals: "INT", "BIGINT", "DECIMAL", "VARCHAR", ...
  bool is_unsigned = false;
};

using Row = std::vector<Cell>;

struct ResultSet {
  std::vector<Column> columns;
  std::vector<Row> rows;
};

// A text argument that is bound like any text but never printed.
using Secret = text::Secret;

// A statement argument. Texts are bound as text; numbers as numbers; none as NULL.
using Arg = std::variant<std::monostate, std::int64_t, std::uint64_t, double, std::string, Secret>;
using Args = std::vector<Arg>;

struct ExecResult {
  std::uint64_t last_insert_id = 0;
  std::uint64_t rows_affected = 0;
};

}  // namespace db_driver
