#pragma once
// The positioning handlers, each one exchange with the beacon reader through the services' serial
// exchange: GET and POST /comm/:id/:x/:y/ (ProcessHttp) stores a reference fingerprint,
// /cps/:id/:limit (ProcessHttpCPS) stores a tag's readings and answers its located position.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "app/services.hpp"
#include "http/context.hpp"

namespace positioning {

void ProcessHttp(http::Context& c, const app::Services& services);
void ProcessHttpCPS(http::Context& c, const app::Services& services);

// The path parameters as integers, in order; none when one is not an integer.
std::optional<std::vector<std::int64_t>> IntegerParams(const http::Context& c,
                                                       std::initializer_list<const char*> names);

}  // namespace positioning
