/*
 * Answers a named statement through ReadByName, with answers_total3 and prints_part_class switched
 * on.
 */
#include "data_api/data_api.hpp"
#include "data_api/read_by_name.hpp"

namespace data_api {

void GetDataByName(http::Context& c, const app::Services& services) {
  ReadByName(c, *services.statements, ReadByNameOptions{.answers_total3 = true, .prints_part_class = true});
}

}  // namespace data_api
