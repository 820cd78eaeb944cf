/*
 * Table-driven checks of picking a reply address for a sender and of searching a receive buffer
 * for a name. The helpers build four-byte, mapped and sixteen-byte addresses, which the choice
 * cases arrange as one inner list for each interface. A choice is compared as dotted text, while a
 * search runs on a zeroed buffer that the datagram has been copied into.
 */
#include "discovery/address.hpp"

#include <gtest/gtest.h>

#include "discovery/datagram.hpp"

namespace {

using discovery::Address;
using Bytes = std::vector<std::uint8_t>;

Bytes V4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) { return {a, b, c, d}; }
// The ::ffff:a.b.c.d form, in which an IPv4 sender shows up on an IPv6 socket.
Bytes Mapped(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  return {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, a, b, c, d};
}
// Sets the first two bytes, high one first, and the last: V6(0xfe80, 1) is fe80::1 and V6(0, 1) is
// ::1.
Bytes V6(std::uint16_t first, std::uint8_t last) {
  Bytes b(16, 0);
  b[0] = first >> 8, b[1] = first & 0xff, b[15] = last;
  return b;
}
Address A(Bytes ip, bool mask = true) { return {std::move(ip), mask}; }

struct ChoiceCase {
  const char* name;
  discovery::AddressTable table;
  Bytes sender;
  std::string expected;  // "" for no answer
};

// googletest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class ChooseAddressTable : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseAddressTable, PicksMostSharedLeadingOctets) {
  const auto& c = GetParam();
  auto got = discovery::ChooseAddress(c.table, c.sender);
  EXPECT_EQ(got ? discovery::Dotted(*got) : "", c.expected) << c.name;
}

const discovery::AddressTable kHost = {
    {A(V4(127, 0, 0, 1)), A(V6(0, 1))}, {A(V4(192, 168, 1, 10))}, {A(V4(10, 0, 0, 5))}};

INSTANTIATE_TEST_SUITE_P(
    Choices, ChooseAddressTable,
    ::testing::Values(
        ChoiceCase{"same /24", kHost, V4(192, 168, 1, 77), "192.168.1.10"},
        ChoiceCase{"first octet only", kHost, V4(10, 1, 2, 3), "10.0.0.5"},
        ChoiceCase{"nothing shared", kHost, V4(172, 16, 0, 1), ""},
        ChoiceCase{"sender in mapped form", kHost, Mapped(192, 168, 1, 77), "192.168.1.10"},
        ChoiceCase{"loopback never answered", kHost, V4(127, 0, 0, 1), ""},
        ChoiceCase{"tie: interface order", {{A(V4(10, 0, 0, 5))}, {A(V4(10, 0, 0, 6))}}, V4(10, 0, 0, 9), "10.0.0.5"},
        ChoiceCase{"tie: address order", {{A(V4(10, 0, 1, 1)), A(V4(10, 0, 2, 1))}}, V4(10, 0, 9, 9), "10.0.1.1"},
        ChoiceCase{"later better replaces", {{A(V4(10, 9, 9, 9))}, {A(V4(10, 0, 0, 2))}}, V4(10, 0, 0, 7), "10.0.0.2"},
        ChoiceCase{"exact address", {{A(V4(10, 0, 0, 2)), A(V4(10, 0, 0, 7))}}, V4(10, 0, 0, 7), "10.0.0.7"},
        ChoiceCase{"IPv6 only host", {{A(V6(0xfe80, 1)), A(V6(0x2001, 5))}}, V4(0, 0, 0, 5), ""},
        ChoiceCase{"mapped interface address", {{A(Mapped(10, 0, 0, 7))}}, V4(10, 0, 0, 1), "10.0.0.7"},
        ChoiceCase{
            "address without mask", {{A(V4(10, 0, 0, 7), false), A(V4(10, 2, 2, 2))}}, V4(10, 0, 0, 1), "10.2.2.2"},
        ChoiceCase{
            "IPv6 sender by last four bytes", {{A(V4(0, 0, 0, 9)), A(V4(1, 2, 3, 4))}}, V6(0x2001, 4), "0.0.0.9"},
        ChoiceCase{"no interfaces", {}, V4(10, 0, 0, 1), ""}));

struct MatchCase {
  std::string datagram;
  std::string name;
  bool asks;
};

TEST(AsksFor, SearchesOnlyTheBufferBytes) {
  const MatchCase cases[] = {
      {"equipment", "equipment", true},
      {"find equipment now", "equipment", true},
      {"EQUIPMENT", "equipment", false},
      {"12345678901equipment", "equipment", true},    // ends at byte 20
      {"123456789012equipment", "equipment", false},  // cut at byte 20
      {"12345678901234567equipment", "equipment", false},
      {"a-name-of-21-bytes!!!", "a-name-of-21-bytes!!!", false},
      {"", "equipment", false},
  };
  for (const auto& c : cases) {
    // Zeroed first, so a short datagram is followed by zero bytes. The copy stops at the buffer's
    // end: of the 21 bytes of "123456789012equipment" the last "t" is lost, and the name is not
    // found.
    discovery::RecvBuffer buf{};
    c.datagram.copy(buf.data(), std::min(buf.size(), c.datagram.size()));
    EXPECT_EQ(discovery::AsksFor(buf, c.name), c.asks) << c.datagram;
  }
}

}  // namespace
