/*
 * Feeds short INI texts through setting::ParseIni and setting::mapTo and checks what ends up in
 * the fields of four setting records. A table of cases pairs each text with a function that turns
 * one field of the mapped records into a string, so that fields of different types share a single
 * comparison. The plain tests after the table take what does not fit a row: the accepted boolean
 * words, records that hold values before the mapping, and one text that fills the four sections at
 * once.
 */
#include "setting/map.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "setting/values.hpp"

namespace {

struct Records {
  setting::App app;
  setting::Server server;
  setting::Database database;
  setting::SerialOptions comm;
};

// Maps the four sections of one text into fresh records. What mapTo returns converts to true on an
// error, hence EXPECT_FALSE. A section absent from the text and a value that cannot be read have
// to count as success too, since the cases hold texts of one section and numbers such as "80a".
Records MapText(const std::string& text) {
  auto file = setting::ParseIni(text);
  EXPECT_TRUE(file.ok()) << file.error().message;
  Records r;
  EXPECT_FALSE(setting::mapTo(*file, "app", r.app));
  EXPECT_FALSE(setting::mapTo(*file, "server", r.server));
  EXPECT_FALSE(setting::mapTo(*file, "database", r.database));
  EXPECT_FALSE(setting::mapTo(*file, "comm", r.comm));
  return r;
}

std::string Join(const std::vector<std::string>& v) {
  std::string out = "[";
  // No separator goes before element 0. An empty list and a list of one empty string therefore
  // both give "[]", while two empty strings give "[|]".
  for (std::size_t i = 0; i < v.size(); ++i) out += (i ? "|" : "") + v[i];
  return out + "]";
}

struct MapCase {
  const char* name;
  std::string text;
  std::function<std::string(const Records&)> field;
  std::string want;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages;
// without it the struct would show up as a dump of its bytes.
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class MapRules : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapRules, GivesTheFieldValue) {
  const auto& c = GetParam();
  EXPECT_EQ(c.field(MapText(c.text)), c.want) << c.text;
}

// These readers capture nothing and each fits the std::function in MapCase. std::to_string keeps
// 64-bit integers exact, so the limits of the signed and unsigned types can be compared as text.
auto HttpPort = [](const Records& r) { return std::to_string(r.server.HttpPort); };
auto BaudRate = [](const Records& r) { return std::to_string(r.comm.BaudRate); };
auto ReadTimeout = [](const Records& r) { return std::to_string(r.server.ReadTimeout.count()); };
auto AllowType = [](const Records& r) { return Join(r.app.FileAllowType); };
auto Description = [](const Records& r) { return r.server.Description; };

// A number has to fill the whole value and fit its type: 9223372036854775807 is the largest
// HttpPort, so one more is no number and the field stays at 0, while -9223372036854775808 still
// fits. In the list rows blanks around an element go unless a backslash stands before them, and
// C++ doubles each backslash of the text. The last argument makes the case names part of the test
// names, so they must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapRules,
    ::testing::Values(
        MapCase{"Integer", "[server]\nHttpPort = 8080\n", HttpPort, "8080"},
        MapCase{"NegativeInteger", "[server]\nHttpPort = -5\n", HttpPort, "-5"},
        MapCase{"LeadingZeros", "[server]\nHttpPort = 007\n", HttpPort, "7"},
        MapCase{"PlusSignIsNoNumber", "[server]\nHttpPort = +5\n", HttpPort, "0"},
        MapCase{"HexIsNoNumber", "[server]\nHttpPort = 0x10\n", HttpPort, "0"},
        MapCase{"TrailingTextIsNoNumber", "[server]\nHttpPort = 80a\n", HttpPort, "0"},
        MapCase{"IntegerOverflow", "[server]\nHttpPort = 9223372036854775808\n", HttpPort, "0"},
        MapCase{"IntegerMinimum", "[server]\nHttpPort = -9223372036854775808\n", HttpPort, "-9223372036854775808"},
        MapCase{"KeyLetterCaseCounts", "[server]\nhttpport = 80\n", HttpPort, "0"},
        MapCase{"KeyInOtherSection", "[app]\nHttpPort = 80\n", HttpPort, "0"},
        MapCase{"Unsigned", "[comm]\nBaudRate = 9600\n", BaudRate, "9600"},
        MapCase{"UnsignedMaximum", "[comm]\nBaudRate = 18446744073709551615\n", BaudRate, "18446744073709551615"},
        MapCase{"UnsignedOverflow", "[comm]\nBaudRate = 18446744073709551616\n", BaudRate, "0"},
        MapCase{"UnsignedNegative", "[comm]\nBaudRate = -1\n", BaudRate, "0"},
        MapCase{"Seconds", "[server]\nReadTimeout = 30\n", ReadTimeout, "30"},
        MapCase{"SecondsWithUnitIsNoNumber", "[server]\nReadTimeout = 30s\n", ReadTimeout, "0"},
        MapCase{"DatabaseRequestTimeout", "[database]\nRequestTimeout = 5\n",
                [](const Records& r) { return std::to_string(r.database.RequestTimeout.count()); }, "5"},
        MapCase{"List", "[app]\nFileAllowType = .pdf, .doc ,.xls\n", AllowType, "[.pdf|.doc|.xls]"},
        MapCase{"ListEmptyElements", "[app]\nFileAllowType = a,,b,\n", AllowType, "[a||b|]"},
        MapCase{"ListEscapedComma", "[app]\nFileAllowType = a\\,b,c\n", AllowType, "[a,b|c]"},
        MapCase{"ListEscapedBackslash", "[app]\nFileAllowType = a\\\\,b\n", AllowType, "[a\\|b]"},
        MapCase{"ListEscapedBlankKept", "[app]\nFileAllowType = \\ a ,b\\ ,c\n", AllowType, "[ a|b |c]"},
        MapCase{"ListTrailingBackslashKept", "[app]\nFileAllowType = a\\\n", AllowType, "[a\\]"},
        MapCase{"ListEmpty", "[app]\nFileAllowType =\n", AllowType, "[]"},
        MapCase{"RelationTables", "[server]\nRelationTables = role_menu, User_Role\n",
                [](const Records& r) { return Join(r.server.RelationTables); }, "[role_menu|User_Role]"},
        MapCase{"Text", "[server]\nDescription = Equipment service\n", Description, "Equipment service"},
        MapCase{"TextEmpty", "[server]\nDescription =\n", Description, ""},
        MapCase{"TextDefaultKeptWhenEmpty", "[server]\nWXminiUrl =\n",
                [](const Records& r) { return r.server.WXminiUrl; }, "https://api.weixin.qq.com"},
        MapCase{"TextDefaultReplaced", "[server]\nWXminiUrl = http://127.0.0.1:9\n",
                [](const Records& r) { return r.server.WXminiUrl; }, "http://127.0.0.1:9"},
        MapCase{"WXworkUrlDefault", "[server]\nWXworkUrl =\n", [](const Records& r) { return r.server.WXworkUrl; },
                "https://qyapi.weixin.qq.com"},
        MapCase{"WXworkUrlReplaced", "[server]\nWXworkUrl = http://127.0.0.1:9\n",
                [](const Records& r) { return r.server.WXworkUrl; }, "http://127.0.0.1:9"},
        MapCase{"ImportTextLimitDefault", "[server]\n",
                [](const Records& r) { return std::to_string(r.server.ImportTextLimit); }, "64"},
        MapCase{"ImportTextLimitSet", "[server]\nImportTextLimit = 8\n",
                [](const Records& r) { return std::to_string(r.server.ImportTextLimit); }, "8"}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// The words are a fixed set of spellings, not a comparison that ignores letter case: "y" is true
// but "Y" is no boolean, and "True" counts where "tRUE" does not.
TEST(MapRules, BooleanWords) {
  for (const char* w : {"1", "t", "T", "TRUE", "true", "True", "YES", "yes", "Yes", "y", "ON", "on", "On"}) {
    EXPECT_TRUE(MapText(std::string("[comm]\nRs485Enable = ") + w + "\n").comm.Rs485Enable) << w;
  }
  // These go to ParseBool directly, because in a mapped record false is also what an unreadable
  // word leaves behind. An empty optional does not equal false, so the comparison tells "off" from
  // "not understood".
  for (const char* w : {"0", "f", "F", "FALSE", "false", "False", "NO", "no", "No", "n", "OFF", "off", "Off"}) {
    EXPECT_EQ(setting::ParseBool(w), false) << w;
  }
  for (const char* w : {"Y", "N", "enabled", "tRUE", "2", "yes!"}) {
    EXPECT_EQ(setting::ParseBool(w), std::nullopt) << w;
    EXPECT_FALSE(MapText(std::string("[comm]\nRs485Enable = ") + w + "\n").comm.Rs485Enable) << w;
  }
}

// The fields are given values other than their defaults first, so that a reset would show.
// HttpPort keeps 81 although its key is there, since "x" is no number; RunMode has no key and app
// has no section.
TEST(MapRules, AbsentKeysAndSectionsKeepTheRecordAsItIs) {
  auto file = setting::ParseIni("[server]\nUnknown = 1\nHttpPort = x\n");
  ASSERT_TRUE(file.ok());
  setting::Server server;
  server.HttpPort = 81;
  server.RunMode = "test";
  EXPECT_FALSE(setting::mapTo(*file, "server", server));
  EXPECT_EQ(server.HttpPort, 81);
  EXPECT_EQ(server.RunMode, "test");
  setting::App app;
  app.JwtSecret = "kept";
  EXPECT_FALSE(setting::mapTo(*file, "app", app));
  EXPECT_EQ(app.JwtSecret, "kept");
}

// Mixes text, number, list, seconds and boolean fields over the four records. Https is a number
// and not a switch, so 2 comes back as 2, and the colon in Host belongs to the value.
TEST(MapRules, EveryRecordReadsItsKeys) {
  auto r = MapText(
      "[app]\nJwtIssuer = iss\nThumbnailMaxHeight = 200\nImageAllowExts = .png\n"
      "[server]\nEasNsBill = ns\nWriteTimeout = 60\nHttps = 2\n"
      "[database]\nTablePrefix = t_\nCacheApiSql = true\nHost = 127.0.0.1:3306\n"
      "[comm]\nPortName = /dev/ttyS0\nRs485DelayRtsAfterSend = -3\nMinimumReadSize = 4\n");
  EXPECT_EQ(r.app.JwtIssuer, "iss");
  EXPECT_EQ(r.app.ThumbnailMaxHeight, 200);
  EXPECT_EQ(Join(r.app.ImageAllowExts), "[.png]");
  EXPECT_EQ(r.server.EasNsBill, "ns");
  EXPECT_EQ(r.server.WriteTimeout, std::chrono::seconds(60));
  EXPECT_EQ(r.server.Https, 2);
  EXPECT_EQ(r.database.TablePrefix, "t_");
  EXPECT_TRUE(r.database.CacheApiSql);
  EXPECT_EQ(r.database.Host, "127.0.0.1:3306");
  EXPECT_EQ(r.comm.PortName, "/dev/ttyS0");
  EXPECT_EQ(r.comm.Rs485DelayRtsAfterSend, -3);
  EXPECT_EQ(r.comm.MinimumReadSize, 4u);
}

}  // namespace
