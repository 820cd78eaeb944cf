#pragma once
// How the responder sees the host's network interfaces.
#include <functional>
#include <string>
#include <vector>

#include "discovery/address.hpp"
#include "e/result.hpp"

namespace discovery {

struct Interface {
  std::string name;
  bool up = false;
};

struct NetSource {
  // The interface list with its flags (read once at start).
  std::function<e::Result<std::vector<Interface>>()> interfaces;
  // The current addresses of one interface, none on an error.
  std::function<std::vector<Address>(const Interface&)> addresses;
};

// The host's own interfaces.
NetSource HostNet();

}  // namespace discovery
