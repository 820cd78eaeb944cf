#pragma once
// The default text form of a converted value, as workbook cells show it.
#include <string>

#include "data_api/getvalue.hpp"

namespace data_api {

// Integers in decimal; floating numbers in their shortest form, in exponent form when the
// decimal exponent is below -4 or at least 6 (1e+06); booleans "true"/"false"; local date-times
// as "2006-01-02 15:04:05.5 +0800 CST" in the process's zone; texts as they are; NULL empty.
std::string DefaultText(const Value& v);

}  // namespace data_api
