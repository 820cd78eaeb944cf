/*
 * Turns an error into an answer's data object; code 0 means there is no number to show.
 */
#include "app/error_data.hpp"

namespace app {

nlohmann::ordered_json ErrorData(const e::Error& error) {
  nlohmann::ordered_json data = nlohmann::ordered_json::object();
  if (error.code != 0) data["Number"] = error.code;
  data["Message"] = error.message;
  return data;
}

}  // namespace app
