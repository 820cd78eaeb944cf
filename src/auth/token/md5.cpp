/*
 * Hashes the bytes with OpenSSL and spells each digest byte as two digits, high half first, so
 * 0x0a becomes "0a".
 */
#include "auth/token/md5.hpp"

#include <openssl/evp.h>

namespace auth::token {

std::string EncodeMD5(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(text.data(), text.size(), digest, &len, EVP_md5(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned i = 0; i < len; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0x0f];
  }
  return out;
}

}  // namespace auth::token
