/*
 * Runs the by-name write with the service's post_commit passed as its write triggers.
 */
#include "data_api/data_api.hpp"
#include "data_api/write_by_name.hpp"

namespace data_api {

void PostDataByName(http::Context& c, const app::Services& services) {
  WriteByName(c, *services.statements, WriteByNameOptions{.write_triggers = services.post_commit});
}

}  // namespace data_api
