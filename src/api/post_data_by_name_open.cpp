/*
 * Appends OPEN to the requested name, so "x" looks up the statement "xOPEN", and runs no write
 * triggers.
 */
#include "api/data_api.hpp"
#include "api/write_by_name.hpp"

namespace api {

void PostDataByNameOPEN(http::Context& c) { WriteByName(c, WriteByNameOptions{"OPEN", false}); }

}  // namespace api
