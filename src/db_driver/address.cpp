/*
 * Splits a host-and-port string into the host and port of the options. ParseAddress first sets the
 * port to 3306, then cuts the string at a bracket or at its last colon and has ParsePort check the
 * port text. Problems come back as an error built by Malformed.
 */
#include <charconv>

#include "db_driver/engine.hpp"

namespace db_driver {
namespace {

e::Error Malformed(const std::string& why) { return e::Error{"invalid data source name: " + why}; }

// from_chars stops at the first non-digit, so "3306x" fails on the end check and "70000" on the
// range. On failure port keeps its old value.
e::Status ParsePort(const std::string& text, unsigned& port) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535)
    return Malformed("the port is not a number from 1 to 65535");
  port = value;
  return std::nullopt;
}

}  // namespace

e::Status ParseAddress(const std::string& addr, EngineOptions& o) {
  o.port = 3306;
  if (addr.empty()) {
    o.host = "127.0.0.1";
    return std::nullopt;
  }
  std::string host = addr, port;
  if (addr.front() == '[') {
    auto close = addr.find(']');
    if (close == std::string::npos) return Malformed("missing \"]\" in the address");
    host = addr.substr(1, close - 1);
    if (close + 1 < addr.size()) {
      if (addr[close + 1] != ':') return Malformed("unexpected text after the address");
      port = addr.substr(close + 2);
      if (auto err = ParsePort(port, o.port)) return err;
    }
  } else if (auto colon = addr.rfind(':'); colon != std::string::npos) {
    host = addr.substr(0, colon);
    if (auto err = ParsePort(addr.substr(colon + 1), o.port)) return err;
  }
  o.host = host.empty() ? "127.0.0.1" : host;
  return std::nullopt;
}

}  // namespace db_driver
