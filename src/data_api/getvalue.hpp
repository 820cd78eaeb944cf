#pragma once
// Conversion of a column value by its database type name (tree rows and workbook cells).
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "db_driver/value.hpp"

namespace data_api {

// A converted value: NULL, an integer, a floating number, a boolean, a text or a local date-time.
using Value =
    std::variant<std::monostate, std::int64_t, std::uint64_t, double, bool, std::string, db_driver::LocalDateTime>;

// Texts convert by the type name ("INT"... integers, "FLOAT"/"DOUBLE"/"DECIMAL" numbers rounded
// to the decimals the text shows, "BOOL" booleans, anything else the text itself); typed values
// pass unchanged, except the zero date, which gives null.
Value getValue(const db_driver::Cell& raw, std::string_view type_name);

// Rounds half away from zero to the given decimals; a number whose scaled value leaves the
// 64-bit integer range comes back unchanged.
double toFixed(double num, int decimals);

}  // namespace data_api
