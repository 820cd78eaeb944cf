#pragma once
// The request datagram: only its first bytes are read and searched for the service name.
#include <array>
#include <cstddef>
#include <string_view>

namespace discovery {

inline constexpr std::size_t SERVER_RECV_LEN = 20;
using RecvBuffer = std::array<char, SERVER_RECV_LEN>;

// Whether the name occurs, byte for byte, in the buffer (zero bytes after a short datagram).
bool AsksFor(const RecvBuffer& buffer, std::string_view servicename);

}  // namespace discovery
