// The TLS profile of the listener: TLS 1.2 and 1.3 only, for TLS 1.2 only ECDHE key exchange with
// AEAD ciphers, chosen in the server's order, and no renegotiation.
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <functional>
#include <string>
#include <vector>

#include "http/server_support.hpp"
#include "support/self_signed.hpp"
#include "support/tls_client.hpp"

namespace {

using testhttp::RunningServer;
using testsupport::TlsClient;

// An RSA certificate, with which RSA key exchange and the CBC suites would be possible at all.
class ServerTls : public ::testing::Test {
 protected:
  static http::ServerOptions Options(const testsupport::CertificateFiles& certificate) {
    auto options = RunningServer::Loopback();
    options.cert_path = certificate.cert.string();
    options.key_path = certificate.key.string();
    return options;
  }
  testsupport::CertificateFiles certificate_{testsupport::KeyKind::kRsa2048};
  RunningServer server_{[](http::Context& ctx) { ctx.text(200, "secure"); }, Options(certificate_)};
};

// A client that offers only the given TLS 1.2 ciphers (or, with max_version below TLS 1.2, the old
// versions), at security level 0 so that the client itself refuses nothing.
std::function<void(SSL_CTX*)> Offering(int max_version, const char* ciphers) {
  return [=](SSL_CTX* ctx) {
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_min_proto_version(ctx, 0);
    SSL_CTX_set_max_proto_version(ctx, max_version);
    SSL_CTX_set_cipher_list(ctx, ciphers);
  };
}

TEST_F(ServerTls, OldVersionsAndWeakSuitesAreRefused) {
  struct Case {
    const char* name;
    int max_version;
    const char* ciphers;
  };
  const std::vector<Case> cases = {
      // OpenSSL 3 and the system's configuration refuse these two already: they test the behaviour, not our settings.
      {"TLS 1.0", TLS1_VERSION, "ALL:@SECLEVEL=0"},
      {"TLS 1.1", TLS1_1_VERSION, "ALL:@SECLEVEL=0"},
      {"RSA key exchange, CBC", TLS1_2_VERSION, "AES128-SHA256"},
      {"RSA key exchange, CBC with SHA-1", TLS1_2_VERSION, "AES256-SHA"},
      {"RSA key exchange, GCM", TLS1_2_VERSION, "AES128-GCM-SHA256"},
      {"finite-field DHE, GCM", TLS1_2_VERSION, "DHE-RSA-AES128-GCM-SHA256"},
      {"ECDHE, CBC", TLS1_2_VERSION, "ECDHE-RSA-AES128-SHA256:ECDHE-RSA-AES256-SHA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TlsClient client(server_.port(), Offering(c.max_version, c.ciphers));
    EXPECT_NE(client.Handshake(), "") << "agreed to " << client.version() << " " << client.cipher();
  }
}

TEST_F(ServerTls, StrongSuitesAreAgreedInTheServersOrder) {
  struct Case {
    const char* name;
    int max_version;
    const char* ciphers;
    const char* version;
    const char* agreed;
  };
  const std::vector<Case> cases = {
      {"TLS 1.3, the server's order", TLS1_3_VERSION, "DEFAULT", "TLSv1.3", "TLS_AES_128_GCM_SHA256"},
      {"ECDHE, AES-GCM", TLS1_2_VERSION, "ECDHE-RSA-AES256-GCM-SHA384", "TLSv1.2", "ECDHE-RSA-AES256-GCM-SHA384"},
      {"ECDHE, ChaCha20", TLS1_2_VERSION, "ECDHE-RSA-CHACHA20-POLY1305", "TLSv1.2", "ECDHE-RSA-CHACHA20-POLY1305"},
      {"the server's order, not the client's", TLS1_2_VERSION,
       "ECDHE-RSA-CHACHA20-POLY1305:ECDHE-RSA-AES256-GCM-SHA384:ECDHE-RSA-AES128-GCM-SHA256", "TLSv1.2",
       "ECDHE-RSA-AES128-GCM-SHA256"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TlsClient client(server_.port(), Offering(c.max_version, c.ciphers));
    ASSERT_EQ(client.Handshake(), "");
    EXPECT_EQ(client.version(), c.version);
    EXPECT_EQ(client.cipher(), c.agreed);
    ASSERT_TRUE(client.Send("GET /x HTTP/1.1\r\nHost: x\r\n\r\n"));
    auto answer = client.ReadAnswer();
    EXPECT_EQ(answer.substr(answer.size() - 6), "secure") << answer;
  }
}

// A renegotiation the client starts is refused; the handshake fails on the client's side.
// OpenSSL 3 and the system's configuration refuse it already: this tests the behaviour, not our settings.
TEST_F(ServerTls, RenegotiationIsRefused) {
  TlsClient client(server_.port(), Offering(TLS1_2_VERSION, "ECDHE-RSA-AES128-GCM-SHA256"));
  ASSERT_EQ(client.Handshake(), "");
  ASSERT_EQ(SSL_renegotiate(client.native()), 1);
  EXPECT_NE(SSL_do_handshake(client.native()), 1);
}

}  // namespace
