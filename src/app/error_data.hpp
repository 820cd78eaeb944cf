#pragma once
// An error as the "data" of an answer.
#include <nlohmann/json.hpp>

#include "e/result.hpp"

namespace app {

// {"Number": the database's error number, "Message": text}; without "Number" for errors that
// did not come from the database.
nlohmann::ordered_json ErrorData(const e::Error& error);

}  // namespace app
