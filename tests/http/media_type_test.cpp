// Header values with parameters: quoted values, their escapes and quotes left open.
#include "http/media_type.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using http::ParseMediaType;
using http::QuotedEscapes;

// Under kAny a backslash drops out before whatever character follows, so "C:\dir\x" reads C:dirx.
// Under kQuoteAndBackslash it escapes only a quote or another backslash, which keeps such a path
// whole.
TEST(MediaType, QuotedValuesAndTheirEscapes) {
  struct Case {
    std::string value;  // the parameter's text as sent, after "form-data; filename="
    QuotedEscapes escapes;
    std::string filename;
    bool unclosed;
  };
  // In "x\" the last quote is escaped and joins the value, so nothing closes it. A backslash with
  // nothing after it is kept, as is one in an unquoted value.
  const std::vector<Case> cases = {
      {R"("plain.txt")", QuotedEscapes::kAny, "plain.txt", false},
      {R"("a\"b")", QuotedEscapes::kAny, R"(a"b)", false},
      {R"("a\\b")", QuotedEscapes::kAny, R"(a\b)", false},
      {R"("C:\dir\x")", QuotedEscapes::kAny, "C:dirx", false},
      {R"("a\"b")", QuotedEscapes::kQuoteAndBackslash, R"(a"b)", false},
      {R"("a\\b")", QuotedEscapes::kQuoteAndBackslash, R"(a\b)", false},
      {R"("C:\dir\win4.txt")", QuotedEscapes::kQuoteAndBackslash, R"(C:\dir\win4.txt)", false},
      {R"("ends\\")", QuotedEscapes::kQuoteAndBackslash, R"(ends\)", false},
      {R"("x)", QuotedEscapes::kQuoteAndBackslash, "x", true},
      {R"("x\")", QuotedEscapes::kQuoteAndBackslash, R"(x")", true},
      {R"("x\")", QuotedEscapes::kAny, R"(x")", true},
      {R"("x\)", QuotedEscapes::kAny, R"(x\)", true},
      {R"(bare\name)", QuotedEscapes::kQuoteAndBackslash, R"(bare\name)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The name comes first, out of reach of a quote left open in filename.
    auto media = ParseMediaType("form-data; name=\"f\"; filename=" + c.value, c.escapes);
    EXPECT_EQ(media.type, "form-data");
    EXPECT_EQ(media.params["name"], "f");
    EXPECT_EQ(media.params["filename"], c.filename);
    EXPECT_EQ(media.unclosed_quote, c.unclosed);
  }
}

TEST(MediaType, AnUnclosedQuoteTakesTheRestOfTheValue) {
  auto media = ParseMediaType(R"(form-data; filename="b.txt; name=f)");
  // Inside an open quote the semicolon is plain text, so name=f ends up in the filename and no
  // name parameter exists.
  EXPECT_TRUE(media.unclosed_quote);
  EXPECT_EQ(media.params["filename"], "b.txt; name=f");
  EXPECT_EQ(media.params.count("name"), 0u);
}

}  // namespace
