#include "data_api/data_api.hpp"
#include "data_api/write_by_name.hpp"

namespace api {

void PostDataByName(http::Context& c) { WriteByName(c, WriteByNameOptions{"", true}); }

}  // namespace api
