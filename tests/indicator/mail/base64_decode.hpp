#pragma once
// Decodes Base64 text spread over CRLF lines, for reading back composed mail.
#include <openssl/evp.h>

#include <string>
#include <string_view>

namespace mail_test {

inline std::string DecodeBase64Lines(std::string_view text) {
  std::string joined;
  for (char c : text)
    if (c != '\r' && c != '\n') joined += c;
  std::string out(joined.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(joined.data()), static_cast<int>(joined.size()));
  if (n < 0) return "<bad base64>";
  std::size_t size = static_cast<std::size_t>(n);
  if (!joined.empty() && joined.back() == '=') --size;
  if (joined.size() > 1 && joined[joined.size() - 2] == '=') --size;
  out.resize(size);
  return out;
}

// The body of the MIME part whose headers hold `marker`: from after its blank line to the next
// boundary line.
inline std::string PartBody(const std::string& message, const std::string& marker) {
  const auto at = message.find(marker);
  if (at == std::string::npos) return "<no part>";
  const auto start = message.find("\r\n\r\n", at) + 4;
  const auto end = message.find("\r\n--", start);
  return message.substr(start, end + 2 - start);
}

}  // namespace mail_test
