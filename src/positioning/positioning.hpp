#pragma once
// The positioning handlers, each one exchange with the beacon reader: GET and POST
// /comm/:id/:x/:y/ (ProcessHttp) stores a reference fingerprint, /cps/:id/:limit
// (ProcessHttpCPS) stores a tag's readings and answers its located position.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "app/services.hpp"
#include "http/context.hpp"

namespace positioning {

// One exchange for a request id: the reply frame's hexadecimal text, none on time-out.
using AskReader = std::function<std::optional<std::string>(std::int64_t id)>;

void ProcessHttp(http::Context& c, const app::Services& services, const AskReader& ask);
void ProcessHttpCPS(http::Context& c, const app::Services& services, const AskReader& ask);

// The path parameters as integers, in order; none when one is not an integer.
std::optional<std::vector<std::int64_t>> IntegerParams(const http::Context& c,
                                                       std::initializer_list<const char*> names);

}  // namespace positioning
