#pragma once
// The document and picture store's rows of "/authdata" or "/data" (whose upload and removal
// routes have no path parameters, and whose picture route answers GET only).
#include <memory>

#include "app/services.hpp"
#include "http/router.hpp"
#include "store/decode_budget.hpp"

namespace store {

enum class StoreRoutes { kAuthdata, kData };
// The picture uploads take the memory of their thumbnails' decoding from `thumbnails`.
void AddStoreRoutes(http::RouterGroup& group, const app::Services& services, StoreRoutes which,
                    std::shared_ptr<DecodeBudget> thumbnails);

}  // namespace store
