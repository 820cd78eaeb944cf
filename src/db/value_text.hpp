#pragma once
// A cell read as plain text (table columns the system reads as texts).
#include <string>

#include "db_driver/value.hpp"

namespace db {

// NULL gives the empty text; numbers their decimal form; date-times "YYYY-MM-DD hh:mm:ss".
std::string CellText(const db_driver::Cell& cell);

// True for the zero date ('0000-00-00'), which the routines answer as null.
bool IsZeroDate(const db_driver::LocalDateTime& t);

}  // namespace db
