// The access-token reader under a fixed secret: tokens as sent, tokens built from the input's
// header and claims and signed with the secret, and tokens issued for a user name from the input.
// Input: a mode byte (0 mod 4: the token as it stands; 1 to 3: "header JSON\nclaims JSON",
// signed with HS256, HS384 or HS512), the rest.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "auth/token/base64url.hpp"
#include "auth/token/token.hpp"
#include "check.hpp"
#include "input.hpp"
#include "json/parse.hpp"

namespace {

constexpr std::int64_t kNow = 1700000000;

clocks::FakeClock At(std::int64_t seconds) {
  return clocks::FakeClock(clocks::Clock::TimePoint(std::chrono::seconds(seconds)));
}
const std::string kSecret = "fuzz-secret";
const auth::token::Signing kSigning{kSecret, ""};

std::string Signed(unsigned mode, std::string_view header, std::string_view claims) {
  const EVP_MD* md = mode == 1 ? EVP_sha256() : mode == 2 ? EVP_sha384() : EVP_sha512();
  std::string input = auth::token::Base64UrlEncode(header) + "." + auth::token::Base64UrlEncode(claims);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(md, kSecret.data(), static_cast<int>(kSecret.size()), reinterpret_cast<const unsigned char*>(input.data()),
       input.size(), mac, &len);
  return input + "." + auth::token::Base64UrlEncode(std::string_view(reinterpret_cast<char*>(mac), len));
}

void CheckIssued(std::string_view username) {
  auto token = auth::token::GenerateToken(std::string(username), kSigning, At(kNow));
  FUZZ_CHECK(token.ok());
  auto check = auth::token::ParseToken(*token, kSigning, At(kNow));
  if (!check.valid()) std::fprintf(stderr, "issued token refused: %s\n", check.error().c_str());
  FUZZ_CHECK(check.valid());
  FUZZ_CHECK(check.claims.exp == kNow + auth::token::kTokenLifetime);
  bool utf8 = true;
  try {
    (void)nlohmann::json(std::string(username)).dump();
  } catch (const nlohmann::json::exception&) {
    utf8 = false;
  }
  if (utf8) FUZZ_CHECK(check.claims.username == username);
  FUZZ_CHECK(!auth::token::ParseToken(*token, kSigning, At(kNow + auth::token::kTokenLifetime + 1)).valid());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in = fuzz::AsText(data, size);
  unsigned mode = fuzz::TakeByte(in) % 4;
  std::string token;
  bool signed_as_named = false;  // signed under the algorithm that the header names
  if (mode == 0) {
    token = std::string(in);
  } else {
    std::string_view header = fuzz::TakeLine(in);
    token = Signed(mode, header, in);
    auto named = json::Parse(header);
    auto alg = named.find("alg");
    std::string_view alg_name = mode == 1 ? "HS256" : mode == 2 ? "HS384" : "HS512";
    signed_as_named = alg != named.end() && alg->is_string() && alg->get_ref<const std::string&>() == alg_name;
  }
  auto check = auth::token::ParseToken(token, kSigning, At(kNow));
  if (signed_as_named) FUZZ_CHECK((check.faults & (auth::token::kTokenAlgorithm | auth::token::kTokenSignature)) == 0);
  FUZZ_CHECK(check.valid() == (check.faults == 0) && check.valid() == check.error().empty());
  if (check.faults & auth::token::kTokenMalformed) FUZZ_CHECK(check.faults == auth::token::kTokenMalformed);
  (void)auth::token::GetIdFromClaims("username", check.claims);
  CheckIssued(in.substr(0, 64));
  return 0;
}
