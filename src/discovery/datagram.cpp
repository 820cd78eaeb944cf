/*
 * Searches the whole fixed buffer, so a name longer than 20 bytes never matches.
 */
#include "discovery/datagram.hpp"

namespace discovery {

bool AsksFor(const RecvBuffer& buffer, std::string_view servicename) {
  return std::string_view(buffer.data(), buffer.size()).find(servicename) != std::string_view::npos;
}

}  // namespace discovery
