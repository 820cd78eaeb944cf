// The data source name of the [database] settings.
#include <gtest/gtest.h>

#include "models/engine.hpp"

namespace {

// A data source text and the parts it must be split into.
struct Good {
  std::string dsn, user, password, host;
  unsigned port;
  std::string database;
};

TEST(ParseDataSource, ReadsUserPasswordAddressAndName) {
  const std::vector<Good> cases = {
      {"root:pw@tcp(127.0.0.1:3306)/equip?charset=utf8&parseTime=True&loc=Local", "root", "pw", "127.0.0.1", 3306,
       "equip"},
      {"u:p:a@b@tcp(db.example:3307)/n?charset=utf8", "u", "p:a@b", "db.example", 3307, "n"},
      {"u:x@tcp(y@tcp(h:2)/n", "u", "x@tcp(y", "h", 2, "n"},
      {"u:pw@tcp(h)/n", "u", "pw", "h", 3306, "n"},
      {"u:@tcp(h:1)/n", "u", "", "h", 1, "n"},
      {"u@tcp(h:1)/n", "u", "", "h", 1, "n"},
      {"u:p@tcp([::1]:3310)/n", "u", "p", "::1", 3310, "n"},
      {"u:p@tcp()/n", "u", "p", "127.0.0.1", 3306, "n"},
      {"u:p@tcp(h:9)/", "u", "p", "h", 9, ""},
      {"u:p@tcp(h:9)/n?", "u", "p", "h", 9, "n"},
  };
  for (const auto& c : cases) {
    auto o = models::ParseDataSource(c.dsn);
    // Stops the test on a refused text, since the checks below read through the result.
    ASSERT_TRUE(o) << c.dsn << ": " << o.error().message;
    EXPECT_EQ(o->user, c.user) << c.dsn;
    EXPECT_EQ(o->password, c.password) << c.dsn;
    EXPECT_EQ(o->host, c.host) << c.dsn;
    EXPECT_EQ(o->port, c.port) << c.dsn;
    EXPECT_EQ(o->database, c.database) << c.dsn;
  }
}

TEST(ParseDataSource, RefusesMalformedTextsWithoutEchoingThem) {
  // Every text but the empty one carries the password s3cret and breaks the form in one place;
  // port 70000, for example, is above the 65535 limit.
  const std::vector<std::string> cases = {
      "",
      "u:s3cret@h:3306/n",
      "u:s3cret@tcp(h:3306/n",
      "u:s3cret@tcp(h:3306)n",
      "u:s3cret@tcp(h:port)/n",
      "u:s3cret@tcp(h:70000)/n",
      "u:s3cret@tcp(h:)/n",
      "u:s3cret@tcp([::1/n)/n",
      "u:s3cret@tcp(h:1)/a/b",
      "u:s3cret@tcp(h:1)/n?charset",
      "u:s3cret@unix(/tmp/s)/n",
  };
  for (const auto& dsn : cases) {
    auto o = models::ParseDataSource(dsn);
    ASSERT_FALSE(o) << dsn;
    // Error messages get printed, so none may carry the password along.
    EXPECT_EQ(o.error().message.find("s3cret"), std::string::npos) << o.error().message;
  }
}

}  // namespace
