/*
 * Signs a short JSON claims set into a three-part HS256 token and checks such tokens on the way
 * back in. GenerateToken builds the claims text, encodes it and appends the HMAC of the encoded
 * text. ParseToken splits and decodes the parts, reads the claims, then collects signature and
 * time faults as bits of one mask, which TokenCheck::error turns into words. Both directions use
 * the same JwtSecret from the settings, so changing it makes tokens already issued fail the
 * signature check.
 */
#include "util/token/token.hpp"

#include <jwt.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <vector>

#include "setting/setting.hpp"
#include "util/token/base64url.hpp"

namespace util {
namespace {

using nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// Whole Unix seconds, the unit of exp, iat and nbf, so the claims can be compared with it
// directly.
std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string HmacSha256(const std::string& key, std::string_view data) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), mac, &len);
  // The MAC is raw bytes and may hold zeros, so the length has to be passed: 32 bytes for SHA-256.
  return std::string(reinterpret_cast<char*>(mac), len);
}

// Keeps empty parts, so the count tells the shape: "a.b" gives 2 parts, "a.b." gives 3 with the
// last one empty, and an empty token gives 1 empty part. The parts are views into the token and
// must not outlive it.
std::vector<std::string_view> SplitParts(std::string_view token) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = token.find('.', start);
    parts.push_back(token.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

std::optional<json> DecodeObject(std::string_view part) {
  auto bytes = Base64UrlDecode(part);
  if (!bytes) return std::nullopt;
  // The last argument turns exceptions off: bad JSON comes back as a discarded value and ends up
  // as an empty result. An array or a bare text is refused too, because the callers look members
  // up by name.
  json j = json::parse(*bytes, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

// A claim that must be a text when present; false for another type.
bool ReadText(const json& all, const char* key, std::string* out) {
  auto it = all.find(key);
  // Null counts as absent: the claim is accepted and the output keeps its initial value.
  if (it == all.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  // A null out means that only the type is checked.
  if (out) *out = it->get<std::string>();
  return true;
}

// A claim that must be an integer of Unix seconds when present; false for another type.
bool ReadSeconds(const json& all, const char* key, std::optional<std::int64_t>* out) {
  auto it = all.find(key);
  if (it == all.end() || it->is_null()) return true;
  // The JSON parser stores non-negative integers as unsigned. One above INT64_MAX would turn
  // negative in the signed read below, so it is refused here. A number with a fraction or
  // exponent, such as 1.5, is no integer and fails in the other branch.
  if (it->is_number_unsigned()) {
    if (it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return false;
  } else if (!it->is_number_integer()) {
    return false;
  }
  *out = it->get<std::int64_t>();
  return true;
}

// Reads the claims with a meaning here and keeps the whole payload in all. One claim of a wrong
// type rejects the full set, including sub, aud and jti, whose values are only type-checked; an
// aud given as a list therefore makes the token malformed.
std::optional<Claims> ReadClaims(const json& all) {
  Claims c;
  c.all = all;
  bool ok = ReadText(all, "username", &c.username) && ReadText(all, "iss", &c.iss) && ReadText(all, "sub", nullptr) &&
            ReadText(all, "aud", nullptr) && ReadText(all, "jti", nullptr) && ReadSeconds(all, "exp", &c.exp) &&
            ReadSeconds(all, "iat", &c.iat) && ReadSeconds(all, "nbf", &c.nbf);
  if (!ok) return std::nullopt;
  return c;
}

// Accepts the three HMAC names, matched case-sensitively. A missing alg, one that is not a text,
// or another name such as "none" or "RS256" gives JWT_ALG_INVAL, which ParseToken reports as
// kTokenAlgorithm.
jwt_alg_t HmacAlgorithm(const json& header) {
  auto it = header.find("alg");
  if (it == header.end() || !it->is_string()) return JWT_ALG_INVAL;
  const std::string& alg = it->get_ref<const std::string&>();
  if (alg == "HS256") return JWT_ALG_HS256;
  if (alg == "HS384") return JWT_ALG_HS384;
  if (alg == "HS512") return JWT_ALG_HS512;
  return JWT_ALG_INVAL;
}

struct JwtFree {
  void operator()(jwt_t* j) const { jwt_free(j); }
};

// The signature check proper, by the token library, under the algorithm the header named.
bool SignatureVerifies(std::string_view token, jwt_alg_t alg, const std::string& secret) {
  if (secret.empty()) return false;
  // The library takes a C string, while a view need not end in a zero byte, hence the copy.
  std::string text(token);
  jwt_t* raw = nullptr;
  int rc = jwt_decode(&raw, text.c_str(), reinterpret_cast<const unsigned char*>(secret.data()),
                      static_cast<int>(secret.size()));
  // Takes ownership at once, so the decoded token is freed on each way out.
  std::unique_ptr<jwt_t, JwtFree> decoded(raw);
  // The algorithm the library read must also be the one HmacAlgorithm found in the header.
  return rc == 0 && decoded && jwt_get_alg(decoded.get()) == alg;
}

// The claims as JSON text, with "<", ">", "&" and the line separators escaped like every JSON text
// the service writes.
std::string ClaimsText(const ordered_json& claims) {
  // Compact output with non-ASCII text left as it is; invalid UTF-8 is replaced rather than making
  // dump throw.
  std::string raw = claims.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string out;
  out.reserve(raw.size());
  // The escaped characters occur only inside JSON strings, never in the syntax around them, so a
  // plain scan of the text is enough and a parser reads back the same values. The two separators
  // take three bytes each: i += 2 plus the loop's own step passes over them.
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '<')
      out += "\\u003c";
    else if (c == '>')
      out += "\\u003e";
    else if (c == '&')
      out += "\\u0026";
    else if (raw.compare(i, 3, "\xe2\x80\xa8") == 0)
      out += "\\u2028", i += 2;
    else if (raw.compare(i, 3, "\xe2\x80\xa9") == 0)
      out += "\\u2029", i += 2;
    else
      out += c;
  }
  return out;
}

// The limits themselves are still valid: with exp 1000 a token passes at 1000 and is expired at
// 1001; with nbf 1000 it passes at 1000 and fails at 999. A claim that is absent sets no bit.
unsigned TimeFaults(const Claims& c, std::int64_t now) {
  unsigned faults = 0;
  if (c.exp && now > *c.exp) faults |= kTokenExpired;
  if (c.iat && now < *c.iat) faults |= kTokenUsedBeforeIssued;
  if (c.nbf && now < *c.nbf) faults |= kTokenNotValidYet;
  return faults;
}

}  // namespace

std::string TokenCheck::error() const {
  static const std::pair<unsigned, const char*> kNames[] = {
      {kTokenMalformed, "token is malformed"},
      {kTokenAlgorithm, "signing method is not accepted"},
      {kTokenSignature, "signature is invalid"},
      {kTokenExpired, "token is expired"},
      {kTokenUsedBeforeIssued, "token used before issued"},
      {kTokenNotValidYet, "token is not valid yet"},
  };
  // The names follow the order of the table: a mask of kTokenExpired and kTokenSignature reads
  // "signature is invalid, token is expired". No faults give an empty text.
  std::string out;
  for (const auto& [bit, name] : kNames) {
    if (!(faults & bit)) continue;
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

e::Result<std::string> GenerateToken(const std::string& username) { return GenerateToken(username, NowSeconds()); }

e::Result<std::string> GenerateToken(const std::string& username, std::int64_t now) {
  const std::string& secret = setting::AppSetting.JwtSecret;
  if (secret.empty()) return e::Error{"JwtSecret is empty: tokens cannot be signed"};
  // The token library reads no text holding U+0000: such a token would never verify.
  if (username.find('\0') != std::string::npos || setting::AppSetting.JwtIssuer.find('\0') != std::string::npos)
    return e::Error{"a claim holds a NUL character: it cannot be carried in a token"};
  ordered_json claims = {{"username", username}, {"exp", now + kTokenLifetime}};
  if (!setting::AppSetting.JwtIssuer.empty()) claims["iss"] = setting::AppSetting.JwtIssuer;
  // The signature covers the encoded header and payload with the dot between them, so exactly
  // these characters must go into the token.
  std::string signing_input =
      Base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})") + "." + Base64UrlEncode(ClaimsText(claims));
  return signing_input + "." + Base64UrlEncode(HmacSha256(secret, signing_input));
}

TokenCheck ParseToken(std::string_view token) { return ParseToken(token, NowSeconds()); }

TokenCheck ParseToken(std::string_view token, std::int64_t now) {
  TokenCheck check;
  auto parts = SplitParts(token);
  std::optional<json> header, payload;
  std::optional<Claims> claims;
  if (parts.size() == 3) header = DecodeObject(parts[0]), payload = DecodeObject(parts[1]);
  if (payload) claims = ReadClaims(*payload);
  // The order of the tests matters: without three parts the header is empty, so the condition is
  // settled before parts[2] is touched.
  if (!header || !claims || !Base64UrlDecode(parts[2])) {
    check.faults = kTokenMalformed;
    return check;
  }
  // From here on the claims are filled in even when faults are added below, so a caller must look
  // at the faults before relying on them.
  check.claims = std::move(*claims);
  jwt_alg_t alg = HmacAlgorithm(*header);
  if (alg == JWT_ALG_INVAL)
    check.faults |= kTokenAlgorithm;
  else if (!SignatureVerifies(token, alg, setting::AppSetting.JwtSecret))
    check.faults |= kTokenSignature;
  // Added to a signature or algorithm fault rather than replacing it, so one check can report
  // several.
  check.faults |= TimeFaults(check.claims, now);
  return check;
}

// Returns true when the warning was written.
bool WarnEmptyJwtSecret(std::ostream& out) {
  if (!setting::AppSetting.JwtSecret.empty()) return false;
  out << "warning: JwtSecret of [app] is empty: no access token can be issued or accepted\n";
  return true;
}

}  // namespace util
