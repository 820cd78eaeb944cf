/*
 * Serves the named read through the shared ReadByName, with an empty first option and its three
 * flags on.
 */
#include "api/data_api.hpp"
#include "api/read_by_name.hpp"

namespace api {

void GetDataByName(http::Context& c) { ReadByName(c, ReadByNameOptions{"", true, true, true}); }

}  // namespace api
