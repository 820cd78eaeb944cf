/*
 * Runs the by-name write with the suffix option "OPEN" and no write triggers.
 */
#include "data_api/data_api.hpp"
#include "data_api/write_by_name.hpp"

namespace data_api {

void PostDataByNameOPEN(http::Context& c, const app::Services& services) {
  WriteByName(c, *services.statements, WriteByNameOptions{.suffix = "OPEN"});
}

}  // namespace data_api
