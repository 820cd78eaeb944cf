#pragma once
// Hand-made access tokens for the tests: any header, any claims, any key.
#include <string>

namespace tokens {

// header.claims.signature with the HMAC named by alg ("HS256", "HS384", "HS512"); for any
// other alg the signature is HMAC-SHA-256 under the key (what a forger would try).
std::string Make(const std::string& header_json, const std::string& claims_json, const std::string& key,
                 const std::string& alg = "HS256");
// A token with the usual header for the algorithm.
std::string Signed(const std::string& claims_json, const std::string& key, const std::string& alg = "HS256");
// The decoded JSON text of one part (0 header, 1 claims).
std::string Part(const std::string& token, int index);
// Replaces one part with the Base64url form of the text, keeping the others.
std::string Replace(const std::string& token, int index, const std::string& text);

}  // namespace tokens
