// The server address of the [database] settings.
#include <gtest/gtest.h>

#include "db_driver/engine.hpp"

namespace {

TEST(ParseAddress, ReadsHostAndPort) {
  struct Good {
    std::string addr, host;
    unsigned port;
  } cases[] = {
      {"127.0.0.1:3306", "127.0.0.1", 3306},
      {"db.example:3307", "db.example", 3307},
      {"h", "h", 3306},
      {"[::1]:3310", "::1", 3310},
      {"[::1]", "::1", 3306},
      {"", "127.0.0.1", 3306},
      {":3309", "127.0.0.1", 3309},
  };
  for (const auto& c : cases) {
    db_driver::EngineOptions o;
    ASSERT_EQ(db_driver::ParseAddress(c.addr, o), std::nullopt) << c.addr;
    EXPECT_EQ(o.host, c.host) << c.addr;
    EXPECT_EQ(o.port, c.port) << c.addr;
  }
}

TEST(ParseAddress, RefusesMalformedPortsAndBrackets) {
  // A colon after the host demands a port from 1 to 65535, so "h:" is refused although "h" is
  // accepted.
  for (std::string addr : {"h:port", "h:70000", "h:", "h:0", "[::1", "[::1]3306", "[::1]:x"}) {
    db_driver::EngineOptions o;
    auto err = db_driver::ParseAddress(addr, o);
    ASSERT_TRUE(err) << addr;
    EXPECT_EQ(err->message.rfind("invalid data source name: ", 0), 0u) << err->message;
  }
}

}  // namespace
