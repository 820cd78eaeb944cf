/*
 * Exercises issuing and checking of signed tokens, along with the MD5 and Base64url helpers. Time
 * comes from a fake clock standing at a chosen second, so expiry can be tested exactly. The
 * fixture holds the settings from which the signing data is taken; tests alter them between calls.
 * Tokens come either from GenerateToken or, when they must be faulty or unusual, from the tokens
 * helpers, and ParseToken reports the faults it finds as a set of bits.
 */
#include "auth/token/token.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "auth/token/base64url.hpp"
#include "auth/token/md5.hpp"
#include "setting/setting.hpp"
#include "support/tokens.hpp"

namespace {

// The fixed present of these tests; every time claim is set relative to it.
constexpr std::int64_t kNow = 1700000000;

// A clock standing at that many seconds since 1970.
clocks::FakeClock At(std::int64_t seconds) {
  return clocks::FakeClock(clocks::Clock::TimePoint(std::chrono::seconds(seconds)));
}
const std::string kSecret = "s3cret-key";

class TokenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.JwtSecret = kSecret;
    app_.JwtIssuer = "";
  }
  // Read from app_ anew on each call, so a changed secret or issuer takes effect with the next
  // Signing().
  auth::token::Signing Signing() const { return auth::token::SigningOf(app_); }
  setting::App app_;  // what the tokens are signed and checked with
};

std::string ClaimsWithExp(std::int64_t exp, const std::string& user = "admin") {
  return R"({"username":")" + user + R"(","exp":)" + std::to_string(exp) + "}";
}

// A well-signed token with a long user name: the longest within n characters, or the shortest past n.
std::string Padded(std::size_t n, bool past) {
  auto signed_with = [](std::size_t length) {
    return tokens::Signed(ClaimsWithExp(kNow + 60, std::string(length, 'a')), kSecret);
  };
  // Four token characters carry three name characters: start a few short of n, then step.
  std::size_t length = 5000;
  // The subtraction is unsigned, so n must be larger than the token for 5000 letters. The 8 taken
  // off keeps the start below n; otherwise last could already be too long when the loop returns
  // it.
  length += (n - signed_with(length).size()) * 3 / 4 - 8;
  std::string last = signed_with(length);
  for (++length;; ++length) {
    std::string token = signed_with(length);
    if (token.size() > n) return past ? token : last;
    last = token;
  }
}

// Claims holding an object and `arrays` arrays inside one another.
std::string Nested(std::size_t arrays) {
  // The object is a level of its own: Nested(511) is 512 deep, the deepest payload accepted, and
  // Nested(512) is one too many.
  return R"({"username":"a","deep":)" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
}

TEST(EncodeMD5, GivesLowerCaseHex) {
  EXPECT_EQ(auth::token::EncodeMD5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(auth::token::EncodeMD5("123456"), "e10adc3949ba59abbe56e057f20f883e");
  // The digest is taken over the UTF-8 bytes, written out on the right.
  EXPECT_EQ(auth::token::EncodeMD5("密码"), auth::token::EncodeMD5("\xe5\xaf\x86\xe7\xa0\x81"));
  EXPECT_EQ(auth::token::EncodeMD5("密码").size(), 32u);
}

TEST(Base64Url, RoundTripsAndRejectsForeignText) {
  for (std::string s : {"", "a", "ab", "abc", "\xff\xfe\xfd\x00z"}) {
    auto enc = auth::token::Base64UrlEncode(s);
    EXPECT_EQ(enc.find('='), std::string::npos);
    EXPECT_EQ(auth::token::Base64UrlDecode(enc), s);
  }
  EXPECT_EQ(auth::token::Base64UrlDecode("YQ=="), "a");  // padded form
  // "Y" carries only six bits, too few for a byte; "YQ=" has half its padding; + and / belong to
  // the standard alphabet. "YR" has leftover bits that are not zero: "YQ" is the one spelling of
  // "a", so a second one is refused.
  for (const char* bad : {"Y", "YQ=", "a+b/", "YR", "Y Q", "YQ\n"})
    EXPECT_FALSE(auth::token::Base64UrlDecode(bad)) << bad;
}

TEST_F(TokenTest, IssuedTokenHasTheHeaderAndClaimsInOrder) {
  auto token = auth::token::GenerateToken("admin", Signing(), At(kNow));
  ASSERT_TRUE(token.ok()) << token.error().message;
  EXPECT_EQ(tokens::Part(*token, 0), R"({"alg":"HS256","typ":"JWT"})");
  // 1700043200 is kNow plus 43200 seconds, which is twelve hours. The comparison is on the text,
  // so the order of the claims is fixed too, and iss is left out while the issuer is empty.
  EXPECT_EQ(tokens::Part(*token, 1), R"({"username":"admin","exp":1700043200})");

  app_.JwtIssuer = "equipment";
  auto with_iss = auth::token::GenerateToken("<a&b>", Signing(), At(kNow));
  ASSERT_TRUE(with_iss.ok());
  // Angle brackets and the ampersand are escaped in the claims text; parsing must give the
  // original name back.
  EXPECT_EQ(tokens::Part(*with_iss, 1), R"({"username":"\u003ca\u0026b\u003e","exp":1700043200,"iss":"equipment"})");
  auto check = auth::token::ParseToken(*with_iss, Signing(), At(kNow));
  EXPECT_TRUE(check.valid()) << check.error();
  EXPECT_EQ(check.claims.username, "<a&b>");
  EXPECT_EQ(check.claims.iss, "equipment");
}

TEST_F(TokenTest, IssuedTokenVerifiesWithItsName) {
  // Names whose claims text needs escapes, NUL included.
  for (std::string name : {std::string("tab\there"), std::string("\x01\x1f\"\\/"), std::string("\u2028张三\u2029"),
                           std::string("nul\0x", 5)}) {
    // The last name is built with an explicit length, since a plain literal would end at its NUL;
    // the name must come back with all five bytes.
    auto token = auth::token::GenerateToken(name, Signing(), At(kNow));
    ASSERT_TRUE(token.ok());
    auto check = auth::token::ParseToken(*token, Signing(), At(kNow));
    EXPECT_TRUE(check.valid()) << name << ": " << check.error();
    EXPECT_EQ(check.claims.username, name);
  }
}

// The token depends only on the name, the signing data and the second, with no random part, so two
// log-ins within one second get equal tokens.
TEST_F(TokenTest, SameSecondGivesSameToken) {
  EXPECT_EQ(auth::token::GenerateToken("admin", Signing(), At(kNow)).value(),
            auth::token::GenerateToken("admin", Signing(), At(kNow)).value());
  EXPECT_NE(auth::token::GenerateToken("admin", Signing(), At(kNow)).value(),
            auth::token::GenerateToken("admin", Signing(), At(kNow + 1)).value());
}

TEST_F(TokenTest, AcceptedUntilExpiryInclusive) {
  auto token = auth::token::GenerateToken("admin", Signing(), At(kNow)).value();
  // The second named by exp still counts: the token holds at 1700043200 and is refused at
  // 1700043201.
  EXPECT_TRUE(auth::token::ParseToken(token, Signing(), At(kNow + auth::token::kTokenLifetime)).valid());
  auto late = auth::token::ParseToken(token, Signing(), At(kNow + auth::token::kTokenLifetime + 1));
  EXPECT_TRUE(late.expired_only()) << late.error();
  // The claims are filled in even though the token is refused as expired.
  EXPECT_EQ(late.claims.username, "admin");
}

struct Case {
  const char* name;
  std::string token;
  // The expected fault bits, joined with |; 0 for a token that must be accepted.
  unsigned faults;
};

// The parameter is an index into Cases().
class ParseTokenTable : public TokenTest, public ::testing::WithParamInterface<int> {};

// The cases fix which faults hide others. A malformed token, a refused algorithm or a bad
// signature is reported alone: expired and signed with another secret gives only kTokenSignature.
// The time claims are judged once the signature holds, and their faults add up: exp one second
// past and nbf one second ahead set both bits.
std::vector<Case> BuildCases() {
  using namespace auth::token;
  const std::string good = tokens::Signed(ClaimsWithExp(kNow + 60), kSecret);
  // The signature is settled before the payload's depth: 2000 nested arrays signed with another
  // secret give the signature fault, while 513 levels signed rightly are malformed. The length
  // limit includes its bound, so a token within 8192 characters passes and the next longer one
  // fails.
  return {
      {"valid HS256", good, 0},
      {"valid HS384", tokens::Signed(ClaimsWithExp(kNow + 60), kSecret, "HS384"), 0},
      {"valid HS512", tokens::Signed(ClaimsWithExp(kNow + 60), kSecret, "HS512"), 0},
      {"without exp", tokens::Signed(R"({"username":"admin"})", kSecret), 0},
      {"null claims count as absent", tokens::Signed(R"({"username":"admin","exp":null,"nbf":null})", kSecret), 0},
      {"expired", tokens::Signed(ClaimsWithExp(kNow - 1), kSecret), kTokenExpired},
      {"expired and badly signed", tokens::Signed(ClaimsWithExp(kNow - 1), "other"), kTokenSignature},
      {"other secret", tokens::Signed(ClaimsWithExp(kNow + 60), "other"), kTokenSignature},
      {"altered user", tokens::Replace(good, 1, ClaimsWithExp(kNow + 60, "root")), kTokenSignature},
      {"altered exp", tokens::Replace(good, 1, ClaimsWithExp(kNow + 9999)), kTokenSignature},
      {"altered header", tokens::Replace(good, 0, R"({"alg":"HS256","typ":"JWT","kid":"1"})"), kTokenSignature},
      {"alg none", tokens::Make(R"({"alg":"none","typ":"JWT"})", ClaimsWithExp(kNow + 60), ""), kTokenAlgorithm},
      {"alg none, no signature",
       tokens::Replace(tokens::Make(R"({"alg":"none"})", ClaimsWithExp(kNow + 60), ""), 2, ""), kTokenAlgorithm},
      {"RS256 keyed with the secret", tokens::Signed(ClaimsWithExp(kNow + 60), kSecret, "RS256"), kTokenAlgorithm},
      {"ES256", tokens::Signed(ClaimsWithExp(kNow + 60), kSecret, "ES256"), kTokenAlgorithm},
      {"alg lower case", tokens::Signed(ClaimsWithExp(kNow + 60), kSecret, "hs256"), kTokenAlgorithm},
      {"alg missing", tokens::Make(R"({"typ":"JWT"})", ClaimsWithExp(kNow + 60), kSecret), kTokenAlgorithm},
      {"alg none and expired", tokens::Make(R"({"alg":"none"})", ClaimsWithExp(kNow - 1), ""), kTokenAlgorithm},
      {"not yet valid", tokens::Signed(R"({"username":"a","nbf":)" + std::to_string(kNow + 5) + "}", kSecret),
       kTokenNotValidYet},
      {"issued in the future", tokens::Signed(R"({"username":"a","iat":)" + std::to_string(kNow + 5) + "}", kSecret),
       kTokenUsedBeforeIssued},
      {"expired and not yet valid",
       tokens::Signed(R"({"exp":)" + std::to_string(kNow - 1) + R"(,"nbf":)" + std::to_string(kNow + 1) + "}", kSecret),
       kTokenExpired | kTokenNotValidYet},
      {"empty", "", kTokenMalformed},
      {"two parts", good.substr(0, good.rfind('.')), kTokenMalformed},
      {"four parts", good + ".x", kTokenMalformed},
      {"header not Base64url", "!!!" + good.substr(good.find('.')), kTokenMalformed},
      {"signature not Base64url", good + "*", kTokenMalformed},
      {"trailing zero byte", good + std::string(1, '\0') + "x", kTokenMalformed},
      {"header not JSON", tokens::Replace(good, 0, "{alg:HS256}"), kTokenMalformed},
      {"claims an array", tokens::Signed("[1,2]", kSecret), kTokenMalformed},
      {"username a number", tokens::Signed(R"({"username":7})", kSecret), kTokenMalformed},
      {"exp a text", tokens::Signed(R"({"username":"a","exp":"1800000000"})", kSecret), kTokenMalformed},
      {"exp a fraction", tokens::Signed(R"({"username":"a","exp":1800000000.5})", kSecret), kTokenMalformed},
      {"exp beyond 64 bits", tokens::Signed(R"({"exp":18446744073709551615})", kSecret), kTokenMalformed},
      {"iss an object", tokens::Signed(R"({"username":"a","iss":{}})", kSecret), kTokenMalformed},
      {"nbf a boolean", tokens::Signed(R"({"username":"a","nbf":true})", kSecret), kTokenMalformed},
      {"8 KiB", Padded(8192, false), 0},
      {"over 8 KiB", Padded(8192, true), kTokenMalformed},
      {"payload nested 512 deep", tokens::Signed(Nested(511), kSecret), 0},
      {"payload nested 513 deep", tokens::Signed(Nested(512), kSecret), kTokenMalformed},
      {"deep payload badly signed", tokens::Signed(Nested(2000), "other"), kTokenSignature},
  };
}

// Built on first use and then shared by the count, the names and the tests. That works because the
// tokens hang on the fixed kNow, not on the real time.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = BuildCases();
  return cases;
}

TEST_P(ParseTokenTable, FindsEveryFault) {
  const Case c = Cases().at(GetParam());
  auto check = auth::token::ParseToken(c.token, Signing(), At(kNow));
  // Compares the whole set of bits, so a fault too many fails the case as well as one missing.
  EXPECT_EQ(check.faults, c.faults) << c.name << ": " << check.error();
  EXPECT_EQ(check.valid(), c.faults == 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Tokens, ParseTokenTable, ::testing::Range(0, static_cast<int>(Cases().size())),
                         [](const auto& test_info) {
                           std::string n = Cases().at(test_info.param).name;
                           // Any character not allowed in a test name becomes an underscore.
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST_F(TokenTest, ErrorNamesEveryFault) {
  // Expired since second 1 and not valid until a second from now, so both time faults apply at
  // once.
  auto check = auth::token::ParseToken(tokens::Signed(R"({"exp":1,"nbf":)" + std::to_string(kNow + 1) + "}", kSecret),
                                       Signing(), At(kNow));
  EXPECT_EQ(check.error(), "token is expired, token is not valid yet");
  // A token without faults has an empty error text.
  EXPECT_EQ(auth::token::ParseToken(tokens::Signed(ClaimsWithExp(kNow + 1), kSecret), Signing(), At(kNow)).error(), "");
}

TEST_F(TokenTest, EmptySecretSignsAndAcceptsNothing) {
  app_.JwtSecret = "";
  EXPECT_FALSE(auth::token::GenerateToken("admin", Signing(), At(kNow)).ok());
  // The token is signed with the empty key, so its signature would match an empty secret; it must
  // be refused all the same, as a signature fault.
  auto check = auth::token::ParseToken(tokens::Signed(ClaimsWithExp(kNow + 60), ""), Signing(), At(kNow));
  EXPECT_EQ(check.faults, auth::token::kTokenSignature);

  auto warning = auth::token::EmptyJwtSecretWarning(Signing());
  ASSERT_TRUE(warning);
  // The warning must stay on a single line.
  EXPECT_EQ(warning->find('\n'), std::string::npos);
  app_.JwtSecret = kSecret;
  // With a secret set there is no warning.
  EXPECT_FALSE(auth::token::EmptyJwtSecretWarning(Signing()));
}

TEST_F(TokenTest, GetIdFromClaimsGivesText) {
  auto check = auth::token::ParseToken(tokens::Signed(R"({"username":"张三","exp":1800000000,"n":null})", kSecret),
                                       Signing(), At(kNow));
  ASSERT_TRUE(check.valid());
  EXPECT_EQ(auth::token::GetIdFromClaims("username", check.claims), "张三");
  // A number is given as its decimal text.
  EXPECT_EQ(auth::token::GetIdFromClaims("exp", check.claims), "1800000000");
  EXPECT_EQ(auth::token::GetIdFromClaims("missing", check.claims), "");
  // A null claim reads like a missing one, as empty text.
  EXPECT_EQ(auth::token::GetIdFromClaims("n", check.claims), "");
}

// The signing state a thread keeps between checks follows the secret and the algorithm of each.
TEST_F(TokenTest, ChecksInTurnFollowTheSecretOfTheMoment) {
  const std::string other = "another-secret-of-a-different-length";
  // The second round starts with the state left by the first, HS384 under the other secret, so the
  // step back to HS256 and kSecret is tested too.
  for (int round = 0; round < 2; ++round) {
    for (const char* alg : {"HS256", "HS512", "HS384"}) {
      SCOPED_TRACE(alg);
      app_.JwtSecret = kSecret;
      const std::string token = tokens::Signed(ClaimsWithExp(kNow + 60), kSecret, alg);
      EXPECT_TRUE(auth::token::ParseToken(token, Signing(), At(kNow)).valid());
      app_.JwtSecret = other;
      // The same token that has just passed must now fail; a key kept from the check before would
      // still accept it.
      EXPECT_EQ(auth::token::ParseToken(token, Signing(), At(kNow)).faults, auth::token::kTokenSignature);
      // The new secret must work at once with the same algorithm, which shows that the refusal
      // above came from the token's key and not from a broken state.
      EXPECT_TRUE(
          auth::token::ParseToken(tokens::Signed(ClaimsWithExp(kNow + 60), other, alg), Signing(), At(kNow)).valid());
    }
  }
}

}  // namespace
