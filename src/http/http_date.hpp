#pragma once
// HTTP dates (Last-Modified, If-Modified-Since) to and from seconds since the epoch.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace http {

// "Sun, 06 Nov 1994 08:49:37 GMT".
std::string FormatHttpDate(std::time_t t);
// Reads the three forms a recipient must accept (IMF-fixdate, RFC 850, asctime).
std::optional<std::time_t> ParseHttpDate(std::string_view text);

}  // namespace http
