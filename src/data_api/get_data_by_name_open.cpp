/*
 * Answers a named statement through ReadByName with the suffix "OPEN" and quiet_names off.
 */
#include "data_api/data_api.hpp"
#include "data_api/read_by_name.hpp"

namespace data_api {

void GetDataByNameOPEN(http::Context& c, const app::Services& services) {
  ReadByName(c, *services.statements, ReadByNameOptions{.suffix = "OPEN", .quiet_names = false});
}

}  // namespace data_api
