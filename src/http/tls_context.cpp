#include "http/tls_context.hpp"

#include <openssl/ssl.h>

namespace http {

namespace net = boost::asio;

namespace {

// TLS 1.2: forward secrecy and authenticated encryption only (no RSA key exchange, no CBC
// suites), AES-GCM before ChaCha20-Poly1305, for ECDSA and RSA certificates alike.
constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
constexpr const char* kTls13Suites = "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";
constexpr const char* kGroups = "X25519:P-256:P-384";
// Stateless tickets would be sealed with one key for the process's whole life: resumed sessions
// use the server's session cache instead.
constexpr std::uint64_t kOptions =
    SSL_OP_ALL | SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_TICKET;

e::Status SetProfile(SSL_CTX* ctx) {
  SSL_CTX_set_options(ctx, kOptions);
  if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION) != 1)
    return e::Error{"tls: protocol versions not supported"};
  if (SSL_CTX_set_cipher_list(ctx, kTls12Ciphers) != 1 || SSL_CTX_set_ciphersuites(ctx, kTls13Suites) != 1)
    return e::Error{"tls: cipher suites not supported"};
  if (SSL_CTX_set1_groups_list(ctx, kGroups) != 1) return e::Error{"tls: key exchange groups not supported"};
  return std::nullopt;
}

}  // namespace

e::Result<net::ssl::context> LoadTls(const std::string& cert_path, const std::string& key_path) {
  net::ssl::context tls(net::ssl::context::tls_server);
  if (auto failed = SetProfile(tls.native_handle())) return *failed;
  boost::system::error_code ec;
  tls.use_certificate_chain_file(cert_path, ec);
  if (ec) return e::Error{"tls certificate " + cert_path + ": " + ec.message()};
  tls.use_private_key_file(key_path, net::ssl::context::pem, ec);
  if (ec) return e::Error{"tls key " + key_path + ": " + ec.message()};
  if (SSL_CTX_check_private_key(tls.native_handle()) != 1)
    return e::Error{"tls key " + key_path + " does not match the certificate"};
  return tls;
}

}  // namespace http
