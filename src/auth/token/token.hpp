#pragma once
// Access tokens: compact JSON web tokens signed with HMAC under the setting JwtSecret.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "auth/token/claims.hpp"
#include "clocks/clock.hpp"
#include "e/result.hpp"
#include "setting/setting.hpp"

namespace auth::token {

inline constexpr std::int64_t kTokenLifetime = 43200;  // seconds: 12 hours

// Why a token is refused; a token may have several faults at once.
enum TokenFault : unsigned {
  kTokenMalformed = 1u << 0,         // over 8 KiB, or not three Base64url parts of JSON objects of the right types
  kTokenAlgorithm = 1u << 1,         // "alg" is not HS256, HS384 or HS512
  kTokenSignature = 1u << 2,         // the signature does not verify (always so without a secret)
  kTokenExpired = 1u << 3,           // "exp" lies before now
  kTokenUsedBeforeIssued = 1u << 4,  // "iat" lies after now
  kTokenNotValidYet = 1u << 5,       // "nbf" lies after now
};

struct TokenCheck {
  Claims claims;        // the claims as far as they could be read
  unsigned faults = 0;  // TokenFault bits; 0 for a valid token
  bool valid() const { return faults == 0; }
  bool expired_only() const { return faults == kTokenExpired; }
  // Names every fault, "" for a valid token.
  std::string error() const;
};

// What tokens are signed and checked with: [app] JwtSecret and JwtIssuer (empty: no "iss" claim).
// It refers to the texts it is made from.
struct Signing {
  std::string_view secret;
  std::string_view issuer;
};
inline Signing SigningOf(const setting::App& app) { return Signing{app.JwtSecret, app.JwtIssuer}; }

// Issues a token for the user name, valid for 12 hours from the clock's now. Fails without a secret.
e::Result<std::string> GenerateToken(const std::string& username, const Signing& signing, const clocks::Clock& clock);

// Verifies a token against the secret, then reads its claims and checks them against the clock's
// now, collecting every time fault. A token whose algorithm or signature fails is refused with
// that fault alone: its payload is never parsed.
TokenCheck ParseToken(std::string_view token, const Signing& signing, const clocks::Clock& clock);

// The warning line for an empty JwtSecret (no token can then be issued or accepted), none when
// it is set. Written once at start-up, after the settings are loaded.
std::optional<std::string> EmptyJwtSecretWarning(const Signing& signing);

}  // namespace auth::token
