#pragma once
// A cell read as plain text (table columns the system reads as texts).
#include <string>

#include "models/value.hpp"

namespace restful {

// NULL gives the empty text; numbers their decimal form; date-times "YYYY-MM-DD hh:mm:ss".
std::string CellText(const models::Cell& cell);

// True for the zero date ('0000-00-00'), which the routines answer as null.
bool IsZeroDate(const models::LocalDateTime& t);

}  // namespace restful
