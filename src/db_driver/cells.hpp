#pragma once
// The one conversion from what the client delivers to typed cells, shared by the text and the
// prepared protocol: the column's type decides the kind, and both protocols end in the same makers.
#include <mysql.h>

#include <cstdint>
#include <string_view>

#include "db_driver/value.hpp"

namespace db_driver {

enum class CellKind { kInteger, kFloat, kDouble, kDateTime, kBytes };

CellKind KindOf(const MYSQL_FIELD& field);
Column DescribeColumn(const MYSQL_FIELD& field);

Cell IntegerCell(std::uint64_t bits, bool is_unsigned);
Cell FloatCell(float value);
Cell DoubleCell(double value);
Cell DateTimeCell(const MYSQL_TIME& t);  // a zero date is NULL
Cell BytesCell(std::string_view bytes);

// A value of the text protocol, read into the maker of its kind.
Cell CellFromText(CellKind kind, bool is_unsigned, std::string_view text);

}  // namespace db_driver
