#pragma once
// The choice of the address to answer a discovery datagram with.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace discovery {

using Ipv4 = std::array<std::uint8_t, 4>;

// One address of a network interface: 4 bytes for IPv4, 16 for IPv6.
struct Address {
  std::vector<std::uint8_t> ip;
  bool has_mask = true;  // an IP address with a network mask
};

// The IPv4 form: an IPv4 address, or an IPv6 address that maps one.
std::optional<Ipv4> To4(const std::vector<std::uint8_t>& ip);
bool IsLoopback(const std::vector<std::uint8_t>& ip);
// The sender's IPv4 form; an IPv6 sender is taken by its last four bytes.
Ipv4 SenderIpv4(const std::vector<std::uint8_t>& ip);
// Leading octets in which the two agree (0 to 4).
int SharedOctets(const Ipv4& a, const Ipv4& b);

// The addresses of the interfaces that are up, interface by interface, in list order.
using AddressTable = std::vector<std::vector<Address>>;

// The usable address sharing the most leading octets with the sender, the first one met on a
// tie; none when no address shares even the first octet.
std::optional<Ipv4> ChooseAddress(const AddressTable& table, const std::vector<std::uint8_t>& sender);

std::string Dotted(const Ipv4& ip);

}  // namespace discovery
