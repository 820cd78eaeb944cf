#pragma once
// Logging the failed checks of an input validation.
#include <string>
#include <vector>

namespace app {

// One failed check: the field it concerns and its message.
struct ValidationError {
  std::string key;
  std::string message;
};

// One information-log line per failed check, in order, with the key and the message.
void MarkErrors(const std::vector<ValidationError>& errors);

}  // namespace app
