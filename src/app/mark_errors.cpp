/*
 * Only logs the failed checks; answering the request stays with the caller.
 */
#include "app/mark_errors.hpp"

#include "logging/log.hpp"

namespace app {

void MarkErrors(const std::vector<ValidationError>& errors) {
  for (const auto& err : errors) logging::Info(err.key, err.message);
}

}  // namespace app
