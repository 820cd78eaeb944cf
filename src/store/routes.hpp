#pragma once
// The document and picture store's rows of "/authdata" or "/data" (whose upload and removal
// routes have no path parameters, and whose picture route answers GET only).
#include "app/services.hpp"
#include "http/router.hpp"

namespace store {

enum class StoreRoutes { kAuthdata, kData };
void AddStoreRoutes(http::RouterGroup& group, const app::Services& services, StoreRoutes which);

}  // namespace store
