/*
 * Runs WriteByName on the name exactly as the body sends it, with write triggers on.
 */
#include "api/data_api.hpp"
#include "api/write_by_name.hpp"

namespace api {

void PostDataByName(http::Context& c) { WriteByName(c, WriteByNameOptions{"", true}); }

}  // namespace api
