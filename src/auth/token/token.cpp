#include "auth/token/token.hpp"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <chrono>
#include <memory>

#include "auth/token/base64url.hpp"
#include "json/parse.hpp"

namespace auth::token {
namespace {

using nlohmann::json;
using ordered_json = nlohmann::ordered_json;

std::int64_t NowSeconds(const clocks::Clock& clock) {
  return std::chrono::duration_cast<std::chrono::seconds>(clock.Now().time_since_epoch()).count();
}

constexpr std::size_t kMaxTokenLength = 8192;  // a longer token is malformed

// An HMAC context per thread and digest, made once: the one-shot HMAC() fetches and frees a
// context of its own on every call.
class MacContext {
 public:
  explicit MacContext(const EVP_MD* digest) {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (!mac) return;
    ctx_ = EVP_MAC_CTX_new(mac);
    EVP_MAC_free(mac);  // the context holds its own reference
    std::string name = EVP_MD_get0_name(digest);
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, name.data(), 0),
                           OSSL_PARAM_construct_end()};
    if (ctx_ && !EVP_MAC_CTX_set_params(ctx_, params)) {
      EVP_MAC_CTX_free(ctx_);
      ctx_ = nullptr;
    }
  }
  ~MacContext() { EVP_MAC_CTX_free(ctx_); }
  MacContext(const MacContext&) = delete;
  MacContext& operator=(const MacContext&) = delete;

  // The MAC of data under key into out (EVP_MAX_MD_SIZE bytes); its length, 0 on failure.
  std::size_t Sign(std::string_view key, std::string_view data, unsigned char* out) {
    std::size_t len = 0;
    if (!ctx_ || !EVP_MAC_init(ctx_, reinterpret_cast<const unsigned char*>(key.data()), key.size(), nullptr) ||
        !EVP_MAC_update(ctx_, reinterpret_cast<const unsigned char*>(data.data()), data.size()) ||
        !EVP_MAC_final(ctx_, out, &len, EVP_MAX_MD_SIZE))
      return 0;
    return len;
  }

 private:
  EVP_MAC_CTX* ctx_ = nullptr;
};

MacContext& ThreadMac(const EVP_MD* digest) {
  if (digest == EVP_sha384()) {
    thread_local MacContext sha384(EVP_sha384());
    return sha384;
  }
  if (digest == EVP_sha512()) {
    thread_local MacContext sha512(EVP_sha512());
    return sha512;
  }
  thread_local MacContext sha256(EVP_sha256());
  return sha256;
}

std::string Hmac(const EVP_MD* digest, std::string_view key, std::string_view data) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  std::size_t len = ThreadMac(digest).Sign(key, data, mac);
  return std::string(reinterpret_cast<char*>(mac), len);
}

// The three dot-separated parts of a token; none for another number of parts.
std::optional<std::array<std::string_view, 3>> SplitParts(std::string_view token) {
  std::array<std::string_view, 3> parts;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::size_t dot = token.find('.');
    if ((dot == std::string_view::npos) != (i == parts.size() - 1)) return std::nullopt;
    parts[i] = token.substr(0, dot);
    if (dot != std::string_view::npos) token.remove_prefix(dot + 1);
  }
  return parts;
}

std::optional<json> DecodeObject(std::string_view part) {
  auto bytes = Base64UrlDecode(part);
  if (!bytes) return std::nullopt;
  json j = ::json::Parse(*bytes);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

// A claim that must be a text when present; false for another type.
bool ReadText(const json& all, const char* key, std::string* out) {
  auto it = all.find(key);
  if (it == all.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  if (out) *out = it->get<std::string>();
  return true;
}

// A claim that must be an integer of Unix seconds when present; false for another type.
bool ReadSeconds(const json& all, const char* key, std::optional<std::int64_t>* out) {
  auto it = all.find(key);
  if (it == all.end() || it->is_null()) return true;
  if (it->is_number_unsigned()) {
    if (it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return false;
  } else if (!it->is_number_integer()) {
    return false;
  }
  *out = it->get<std::int64_t>();
  return true;
}

std::optional<Claims> ReadClaims(json&& all) {
  Claims c;
  bool ok = ReadText(all, "username", &c.username) && ReadText(all, "iss", &c.iss) && ReadText(all, "sub", nullptr) &&
            ReadText(all, "aud", nullptr) && ReadText(all, "jti", nullptr) && ReadSeconds(all, "exp", &c.exp) &&
            ReadSeconds(all, "iat", &c.iat) && ReadSeconds(all, "nbf", &c.nbf);
  if (!ok) return std::nullopt;
  c.all = std::move(all);
  return c;
}

// The digest of the HMAC algorithm the header names; null for any other algorithm.
const EVP_MD* HmacDigest(const json& header) {
  auto it = header.find("alg");
  if (it == header.end() || !it->is_string()) return nullptr;
  const std::string& alg = it->get_ref<const std::string&>();
  if (alg == "HS256") return EVP_sha256();
  if (alg == "HS384") return EVP_sha384();
  if (alg == "HS512") return EVP_sha512();
  return nullptr;
}

// The header of the tokens issued here, as it stands in them.
const std::string& IssuedHeader() {
  static const std::string header = Base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
  return header;
}

// The digest that the header names (null for another algorithm), none for a header that is not
// a Base64url JSON object. The header issued here is known without reading it.
std::optional<const EVP_MD*> HeaderDigest(std::string_view part) {
  if (part == IssuedHeader()) return EVP_sha256();
  auto header = DecodeObject(part);
  if (!header) return std::nullopt;
  return HmacDigest(*header);
}

// The signature over "header.payload", compared in constant time; never without a secret.
bool SignatureVerifies(std::string_view signing_input, const std::string& signature, const EVP_MD* digest,
                       std::string_view secret) {
  if (secret.empty()) return false;
  unsigned char expected[EVP_MAX_MD_SIZE];
  std::size_t len = ThreadMac(digest).Sign(secret, signing_input, expected);
  return len != 0 && len == signature.size() && CRYPTO_memcmp(expected, signature.data(), len) == 0;
}

// The claims as JSON text, with "<", ">", "&" and the line separators escaped like every JSON text
// the service writes.
std::string ClaimsText(const ordered_json& claims) {
  std::string raw = claims.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string out;
  out.reserve(raw.size());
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
  std::string out;
  for (const auto& [bit, name] : kNames) {
    if (!(faults & bit)) continue;
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

e::Result<std::string> GenerateToken(const std::string& username, const Signing& signing, const clocks::Clock& clock) {
  const std::int64_t now = NowSeconds(clock);
  const std::string_view secret = signing.secret;
  if (secret.empty()) return e::Error{"JwtSecret is empty: tokens cannot be signed"};
  ordered_json claims = {{"username", username}, {"exp", now + kTokenLifetime}};
  if (!signing.issuer.empty()) claims["iss"] = std::string(signing.issuer);
  std::string signing_input = IssuedHeader() + "." + Base64UrlEncode(ClaimsText(claims));
  return signing_input + "." + Base64UrlEncode(Hmac(EVP_sha256(), secret, signing_input));
}

// The payload is read only once the signature verified, so that nothing of an unsigned token is
// parsed beyond its small header.
TokenCheck ParseToken(std::string_view token, const Signing& signing, const clocks::Clock& clock) {
  TokenCheck check;
  check.faults = kTokenMalformed;
  if (token.size() > kMaxTokenLength) return check;
  auto split = SplitParts(token);
  if (!split) return check;
  const auto& parts = *split;
  auto header_digest = HeaderDigest(parts[0]);
  auto signature = Base64UrlDecode(parts[2]);
  if (!header_digest || !signature) return check;
  const EVP_MD* digest = *header_digest;
  std::string_view signing_input = token.substr(0, parts[0].size() + 1 + parts[1].size());
  if (!digest) {
    check.faults = kTokenAlgorithm;
    return check;
  }
  if (!SignatureVerifies(signing_input, *signature, digest, signing.secret)) {
    check.faults = kTokenSignature;
    return check;
  }
  auto payload = DecodeObject(parts[1]);
  auto claims = payload ? ReadClaims(std::move(*payload)) : std::nullopt;
  if (!claims) return check;
  check.claims = std::move(*claims);
  check.faults = TimeFaults(check.claims, NowSeconds(clock));
  return check;
}

std::optional<std::string> EmptyJwtSecretWarning(const Signing& signing) {
  if (!signing.secret.empty()) return std::nullopt;
  return "warning: JwtSecret of [app] is empty: no access token can be issued or accepted";
}

}  // namespace auth::token
