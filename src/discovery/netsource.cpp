/*
 * Reads interfaces and addresses from getifaddrs and offers both readers as a NetSource. Each call
 * takes a new snapshot of the host, which the owning pointer frees on every way out.
 */
#include "discovery/netsource.hpp"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace discovery {
namespace {

struct IfaddrsFree {
  void operator()(ifaddrs* p) const { freeifaddrs(p); }
};
using IfaddrsList = std::unique_ptr<ifaddrs, IfaddrsFree>;

// On success the list may be empty, with a null head; the loops over it then do nothing.
e::Result<IfaddrsList> ReadIfaddrs() {
  ifaddrs* head = nullptr;
  if (getifaddrs(&head) != 0) return e::Error{std::strerror(errno)};
  return IfaddrsList(head);
}

// Takes AF_INET or AF_INET6 only: any other family would be read as IPv6, so HostAddresses filters
// first. The bytes stay in network order, first octet first.
std::vector<std::uint8_t> IpBytes(const sockaddr* sa) {
  if (sa->sa_family == AF_INET) {
    auto* p = reinterpret_cast<const std::uint8_t*>(&reinterpret_cast<const sockaddr_in*>(sa)->sin_addr);
    return {p, p + 4};
  }
  auto* p = reinterpret_cast<const std::uint8_t*>(&reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr);
  return {p, p + 16};
}

e::Result<std::vector<Interface>> HostInterfaces() {
  auto list = ReadIfaddrs();
  if (!list) return list.error();
  std::vector<Interface> out;
  for (ifaddrs* p = list->get(); p; p = p->ifa_next) {
    if (!p->ifa_name) continue;
    // getifaddrs gives an entry per address, so an interface with several addresses comes up
    // repeatedly; the first entry stands for it.
    bool seen = std::any_of(out.begin(), out.end(), [&](const Interface& i) { return i.name == p->ifa_name; });
    if (!seen) out.push_back({p->ifa_name, (p->ifa_flags & IFF_UP) != 0});
  }
  return out;
}

std::vector<Address> HostAddresses(const Interface& iface) {
  auto list = ReadIfaddrs();
  if (!list) return {};
  std::vector<Address> out;
  for (ifaddrs* p = list->get(); p; p = p->ifa_next) {
    // An interface without an address has a null ifa_addr, which must be skipped before its family
    // is read.
    if (!p->ifa_name || iface.name != p->ifa_name || !p->ifa_addr) continue;
    if (p->ifa_addr->sa_family != AF_INET && p->ifa_addr->sa_family != AF_INET6) continue;
    out.push_back({IpBytes(p->ifa_addr), p->ifa_netmask != nullptr});
  }
  return out;
}

}  // namespace

NetSource HostNet() { return {HostInterfaces, HostAddresses}; }

}  // namespace discovery
