/*
 * Picks the local IPv4 address that looks nearest to a sender, by counting equal leading octets.
 * Addresses are first brought to IPv4 form, which lets mapped IPv6 and plain IPv4 ones be
 * compared.
 */
#include "discovery/address.hpp"

#include <algorithm>

namespace discovery {

std::optional<Ipv4> To4(const std::vector<std::uint8_t>& ip) {
  if (ip.size() == 4) return Ipv4{ip[0], ip[1], ip[2], ip[3]};
  if (ip.size() != 16) return std::nullopt;
  bool mapped = std::all_of(ip.begin(), ip.begin() + 10, [](std::uint8_t b) { return b == 0; }) && ip[10] == 0xff &&
                ip[11] == 0xff;
  if (!mapped) return std::nullopt;
  return Ipv4{ip[12], ip[13], ip[14], ip[15]};
}

bool IsLoopback(const std::vector<std::uint8_t>& ip) {
  if (auto v4 = To4(ip)) return (*v4)[0] == 127;
  if (ip.size() != 16) return false;
  return std::all_of(ip.begin(), ip.begin() + 15, [](std::uint8_t b) { return b == 0; }) && ip[15] == 1;
}

Ipv4 SenderIpv4(const std::vector<std::uint8_t>& ip) {
  Ipv4 out{};
  // Any input shorter than four bytes gives 0.0.0.0.
  if (ip.size() >= 4) std::copy(ip.end() - 4, ip.end(), out.begin());
  return out;
}

int SharedOctets(const Ipv4& a, const Ipv4& b) {
  int n = 0;
  while (n < 4 && a[n] == b[n]) ++n;
  return n;
}

std::optional<Ipv4> ChooseAddress(const AddressTable& table, const std::vector<std::uint8_t>& sender) {
  const Ipv4 from = SenderIpv4(sender);
  int best = 0;
  std::optional<Ipv4> chosen;
  for (const auto& addresses : table) {
    for (const auto& a : addresses) {
      auto v4 = To4(a.ip);
      if (!a.has_mask || IsLoopback(a.ip) || !v4) continue;
      int shared = SharedOctets(*v4, from);
      if (shared > best) best = shared, chosen = v4;
    }
  }
  return chosen;
}

std::string Dotted(const Ipv4& ip) {
  return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
         std::to_string(ip[3]);
}

}  // namespace discovery
