#pragma once
// Serving by [server] Https: which listeners run, where, and what is written to the console.
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

#include "e/result.hpp"

namespace service {

struct Listener {
  std::string address;  // ":port"
  // Serves until the listener ends, at the latest once the token's stop is requested; an error
  // when it could not start or failed.
  std::function<e::Status(std::stop_token stop)> serve;
};

// The start line for the mode: 1 HTTPS only, 2 HTTPS and HTTP, anything else HTTP only.
std::string StartLine(std::int64_t https, const std::string& http_address, const std::string& tls_address);

// Ends the process with status 1 (a service manager may then restart it).
void EndWithFailure();

// Writes the start line, then serves: mode 1 the TLS listener, mode 2 the TLS listener on a
// thread of its own and the plain one here, else the plain one; each listener is handed `stop`.
// Returns once every listener of the mode has ended (a listener that does not fail serves until
// the stop request). A listener's error is written to standard error behind the date and time;
// once every listener of the mode has failed, none_left runs after that line.
void ServeByMode(std::int64_t https, const Listener& http, const Listener& tls,
                 std::function<void()> none_left = EndWithFailure, std::stop_token stop = {});

}  // namespace service
