/*
 * Answers a read of a named statement with ReadByName's default options.
 */
#include "data_api/data_api.hpp"
#include "data_api/read_by_name.hpp"

namespace data_api {

void GetAccount(http::Context& c, const app::Services& services) {
  ReadByName(c, *services.statements, ReadByNameOptions{});
}

}  // namespace data_api
