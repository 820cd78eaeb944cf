/*
 * Checks the rules by which ParseIni turns settings text into sections of keys and values. Most
 * rules are rows of one table, each a text and the single value expected from it, run through the
 * same parameterised test. Separate tests cover long lines, malformed lines and the case of names.
 */
#include "setting/ini.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct IniCase {
  const char* name;
  std::string text;
  // Empty for keys that stand before the first section header, as in the last row of the table.
  std::string section;
  std::string key;
  std::string want;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of IniCase;
// failures then show the row's name and not its bytes.
void PrintTo(const IniCase& c, std::ostream* os) { *os << c.name; }

class IniRules : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniRules, ReadsTheValue) {
  const auto& c = GetParam();
  auto file = setting::ParseIni(c.text);
  ASSERT_TRUE(file.ok()) << file.error().message;
  const auto* s = file->section(c.section);
  // An unknown section gives a null pointer, so this must stop the test before the lookup.
  ASSERT_NE(s, nullptr);
  auto it = s->find(c.key);
  ASSERT_NE(it, s->end());
  EXPECT_EQ(it->second, c.want);
}

// A comment sign counts only at the start of a line or value or after a blank, so ab#c;d stays
// whole, and inside quotes it is plain text. One pair of quotes is removed: ""x"" keeps its inner
// pair. A section that appears twice is merged, with the later value winning. The names become
// parts of test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRules,
    ::testing::Values(
        IniCase{"SemicolonLineComment", "[server]\n; HttpPort = 1\nHttpPort = 2\n", "server", "HttpPort", "2"},
        IniCase{"HashLineComment", "[server]\nHttpPort = 2\n  # HttpPort = 1\n", "server", "HttpPort", "2"},
        IniCase{"InlineComment", "[server]\nHttpPort = 8080 ; web\n", "server", "HttpPort", "8080"},
        IniCase{"InlineHashComment", "[server]\nHttpPort = 8080\t# web\n", "server", "HttpPort", "8080"},
        IniCase{"CommentCharInsideWord", "[app]\nJwtSecret = ab#c;d\n", "app", "JwtSecret", "ab#c;d"},
        IniCase{"ValueOnlyComment", "[app]\nJwtSecret = ; none\n", "app", "JwtSecret", ""},
        IniCase{"DoubleQuotesStripped", "[app]\nJwtSecret = \" a ; b \"\n", "app", "JwtSecret", " a ; b "},
        IniCase{"SingleQuotesWithComment", "[app]\nJwtSecret = 'x#y' ; c\n", "app", "JwtSecret", "x#y"},
        IniCase{"OnlyOnePairStripped", "[app]\nJwtSecret = \"\"x\"\"\n", "app", "JwtSecret", "\"\"x\"\""},
        IniCase{"UnclosedQuoteKept", "[app]\nJwtSecret = \"abc\n", "app", "JwtSecret", "\"abc"},
        IniCase{"LastRepeatedKeyWins", "[server]\nHttpPort = 1\n[app]\n[server]\nHttpPort = 3\n", "server", "HttpPort",
                "3"},
        IniCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBF[server]\nHttpPort = 9\n", "server", "HttpPort", "9"},
        IniCase{"CrLfLines", "[server]\r\nHttpPort = 7\r\n", "server", "HttpPort", "7"},
        IniCase{"EqualsInValue", "[database]\nPassword = a=b\n", "database", "Password", "a=b"},
        IniCase{"IndentedKeyIsNoContinuation", "[server]\nRunMode = debug\n    HttpPort = 5\n", "server", "HttpPort",
                "5"},
        IniCase{"KeysBeforeAnySection", "Top = 1\n[server]\n", "", "Top", "1"}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(IniRules, LongLinesAreReadWhole) {
  // 5000 characters, to show that no fixed line buffer cuts the value.
  std::string secret(5000, 'k');
  auto file = setting::ParseIni("[app]\nJwtSecret = " + secret + "\n");
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file->section("app")->at("JwtSecret"), secret);
}

TEST(IniRules, MalformedLinesAreErrorsNamingTheLine) {
  // In order: a key without '=', a header without its bracket, an empty key, and text after a
  // header.
  for (const char* text : {"[server]\nHttpPort\n", "[server\nHttpPort = 1\n", "[server]\n = 1\n", "[a] b\n"}) {
    auto file = setting::ParseIni(text);
    ASSERT_FALSE(file.ok()) << text;
    EXPECT_EQ(file.error().message.rfind("line ", 0), 0u) << file.error().message;
  }
  EXPECT_EQ(setting::ParseIni("x\n[server]\nHttpPort\n").error().message.substr(0, 7), "line 1:");
}

TEST(IniRules, SectionsAndKeysAreCaseSensitive) {
  auto file = setting::ParseIni("[Server]\nhttpport = 1\n");
  ASSERT_TRUE(file.ok());
  // The lookup of "server" does not find "Server", and in that section httpport does not answer to
  // HttpPort.
  EXPECT_EQ(file->section("server"), nullptr);
  EXPECT_EQ(file->section("Server")->count("HttpPort"), 0u);
}

}  // namespace
