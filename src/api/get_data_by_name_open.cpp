/*
 * Goes through the same ReadByName as GetDataByName, but passes "OPEN" and turns the three flags
 * off.
 */
#include "api/data_api.hpp"
#include "api/read_by_name.hpp"

namespace api {

void GetDataByNameOPEN(http::Context& c) { ReadByName(c, ReadByNameOptions{"OPEN", false, false, false}); }

}  // namespace api
