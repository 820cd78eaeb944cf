#pragma once
// One SOAP exchange with the ERP: the envelope POSTed to the base address and path.
#include <string>

#include "curl/transfer.hpp"
#include "e/result.hpp"

namespace erp {

// Connect 10 s, the whole exchange 60 s, replies up to 1 MiB.
curl::Limits DefaultLimits();

// The reply body of a POST of the envelope to base + path. Fails on an empty base address, on a
// sending or reading failure (written on standard output) and on an HTTP status other than 2xx
// (the body, or a short text when it is empty).
e::Result<std::string> SoapPost(const std::string& base, const std::string& path, const std::string& envelope,
                                const curl::Limits& limits);

}  // namespace erp
