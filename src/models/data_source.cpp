/*
 * Splits a data source name of the form user:password@tcp(host:port)/name?key=value into engine
 * options. ParseDataSource cuts the text from left to right and leaves the address and the
 * parameters to helpers, which return an empty status on success. The first error ends the parse,
 * and no partly filled options reach the caller.
 */
#include <charconv>

#include "models/engine.hpp"

namespace models {
namespace {

// Never echoes the text itself: it holds the password.
e::Error Malformed(const std::string& why) { return e::Error{"invalid data source name: " + why}; }

e::Status ParsePort(const std::string& text, unsigned& port) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so `end` must be the end of the
  // text: "3306x" is refused. `port` changes only on success.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535)
    return Malformed("the port is not a number from 1 to 65535");
  port = value;
  return std::nullopt;
}

// "host", "host:port", "[v6 address]:port" or empty (the local server).
e::Status ParseAddress(const std::string& addr, EngineOptions& o) {
  // The default, kept whenever the address names no port.
  o.port = 3306;
  if (addr.empty()) {
    o.host = "127.0.0.1";
    return std::nullopt;
  }
  std::string host = addr, port;
  if (addr.front() == '[') {
    auto close = addr.find(']');
    if (close == std::string::npos) return Malformed("missing \"]\" in the address");
    // For "[::1]:3307" `close` is 4, so the host is the 3 characters from index 1, "::1", and the
    // port text starts at index 6.
    host = addr.substr(1, close - 1);
    if (close + 1 < addr.size()) {
      if (addr[close + 1] != ':') return Malformed("unexpected text after the address");
      port = addr.substr(close + 2);
      if (auto err = ParsePort(port, o.port)) return err;
    }
  } else if (auto colon = addr.rfind(':'); colon != std::string::npos) {
    // The last colon splits host and port, which is why an IPv6 address has to stand in brackets.
    host = addr.substr(0, colon);
    if (auto err = ParsePort(addr.substr(colon + 1), o.port)) return err;
  }
  // An address such as ":3307" names only a port and means the local server.
  o.host = host.empty() ? "127.0.0.1" : host;
  return std::nullopt;
}

// "key=value&key=value"; the values are not needed: the engine always speaks utf8mb4 and reads
// date and time columns as local times.
e::Status CheckParameters(const std::string& params) {
  std::size_t start = 0;
  while (start < params.size()) {
    auto end = params.find('&', start);
    if (end == std::string::npos) end = params.size();
    std::string pair = params.substr(start, end - start);
    // Empty pairs, as in "a=1&&b=2", are passed over; a pair needs a key but may have an empty
    // value.
    if (!pair.empty() && (pair.find('=') == std::string::npos || pair.front() == '='))
      return Malformed("a parameter is not key=value");
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

e::Result<EngineOptions> ParseDataSource(const std::string& dsn) {
  EngineOptions o;
  std::size_t addr_start;
  // Searched from the end, so that a password may itself contain "@tcp(". In "u:p@tcp(h)/db" `at`
  // is 3 and the address starts at 8.
  if (auto at = dsn.rfind("@tcp("); at != std::string::npos) {
    std::string userinfo = dsn.substr(0, at);
    // The first colon ends the user name, so the password may contain colons but the user name may
    // not.
    auto colon = userinfo.find(':');
    o.user = userinfo.substr(0, colon);
    if (colon != std::string::npos) o.password = userinfo.substr(colon + 1);
    addr_start = at + 5;
  } else if (dsn.rfind("tcp(", 0) == 0) {
    addr_start = 4;
  } else {
    return Malformed("expected user:password@tcp(host:port)/name");
  }
  auto addr_end = dsn.find(')', addr_start);
  if (addr_end == std::string::npos) return Malformed("missing \")\" after the address");
  if (auto err = ParseAddress(dsn.substr(addr_start, addr_end - addr_start), o)) return *err;
  // The slash is required even when the database name after it is empty.
  if (addr_end + 1 >= dsn.size() || dsn[addr_end + 1] != '/') return Malformed("missing \"/\" after the address");
  std::string rest = dsn.substr(addr_end + 2);
  auto query = rest.find('?');
  o.database = rest.substr(0, query);
  if (o.database.find('/') != std::string::npos) return Malformed("\"/\" in the database name");
  if (query != std::string::npos)
    if (auto err = CheckParameters(rest.substr(query + 1))) return *err;
  return o;
}

}  // namespace models
