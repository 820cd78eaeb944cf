/*
 * Builds tokens in the compact JWT form and takes them apart again. Make encodes header and
 * claims, signs the joined text and appends the encoded MAC; Signed only writes the header for it.
 * Part and Replace find their part by splitting at the dots. Replace computes no new MAC, so a
 * token with changed claims keeps the signature of the old ones.
 */
#include "support/tokens.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <vector>

#include "auth/token/base64url.hpp"

namespace tokens {
namespace {

// Empty parts are kept: "a..b" gives "a", "" and "b", and a text without a dot gives one part.
std::vector<std::string> Split(const std::string& token) {
  std::vector<std::string> parts;
  std::size_t start = 0, dot;
  while ((dot = token.find('.', start)) != std::string::npos)
    parts.push_back(token.substr(start, dot - start)), start = dot + 1;
  parts.push_back(token.substr(start));
  return parts;
}

const EVP_MD* Digest(const std::string& alg) {
  if (alg == "HS384") return EVP_sha384();
  if (alg == "HS512") return EVP_sha512();
  return EVP_sha256();
}

}  // namespace

// The digest follows alg alone, so header_json may name another algorithm than the one that signs.
std::string Make(const std::string& header_json, const std::string& claims_json, const std::string& key,
                 const std::string& alg) {
  std::string input = auth::token::Base64UrlEncode(header_json) + "." + auth::token::Base64UrlEncode(claims_json);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  HMAC(Digest(alg), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(input.data()),
       input.size(), mac, &len);
  return input + "." + auth::token::Base64UrlEncode(std::string(reinterpret_cast<char*>(mac), len));
}

std::string Signed(const std::string& claims_json, const std::string& key, const std::string& alg) {
  return Make(R"({"alg":")" + alg + R"(","typ":"JWT"})", claims_json, key, alg);
}

std::string Part(const std::string& token, int index) {
  return auth::token::Base64UrlDecode(Split(token).at(index)).value_or("<undecodable>");
}

std::string Replace(const std::string& token, int index, const std::string& text) {
  auto parts = Split(token);
  parts.at(index) = auth::token::Base64UrlEncode(text);
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "." : "") + parts[i];
  return out;
}

}  // namespace tokens
