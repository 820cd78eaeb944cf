#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "http/server_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace net = boost::asio;
using testhttp::RequestText;
using testhttp::RunningServer;

void Hello(http::Context& ctx) { ctx.text(200, "hello " + ctx.path); }

// A self-signed certificate for 127.0.0.1 and its key, written as PEM files for the test.
struct TestCertificate {
  fs::path dir = fs::temp_directory_path() / ("server-tls-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  fs::path cert = dir / "server.crt";
  fs::path key = dir / "server.key";
  fs::path other_key = dir / "other.key";
  std::string cert_pem;

  TestCertificate() {
    fs::create_directories(dir);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> other(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> x509(X509_new(), X509_free);
    if (!pkey || !other || !x509) throw std::runtime_error("openssl: no key");
    X509_set_version(x509.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(x509.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(x509.get()), 3600);
    X509_set_pubkey(x509.get(), pkey.get());
    X509_NAME* name = X509_get_subject_name(x509.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(x509.get(), name);
    if (X509_sign(x509.get(), pkey.get(), EVP_sha256()) == 0) throw std::runtime_error("openssl: not signed");
    Write(cert, [&](FILE* f) { return PEM_write_X509(f, x509.get()); });
    Write(key, [&](FILE* f) { return PEM_write_PrivateKey(f, pkey.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    Write(other_key,
          [&](FILE* f) { return PEM_write_PrivateKey(f, other.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    std::ifstream in(cert);
    cert_pem.assign(std::istreambuf_iterator<char>(in), {});
  }
  ~TestCertificate() { fs::remove_all(dir); }

  template <class WriteFn>
  static void Write(const fs::path& path, WriteFn write) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + path.string());
    int ok = write(f);
    std::fclose(f);
    if (!ok) throw std::runtime_error("openssl: cannot write " + path.string());
  }
};

TEST(ServerListen, PortZeroTakesAFreePortAndReportsIt) {
  RunningServer server(Hello);
  ASSERT_NE(server.port(), 0);
  testhttp::Client client(server.port());
  EXPECT_EQ(client.Exchange(RequestText("GET", "/x")).message.body(), "hello /x");
}

TEST(ServerListen, EveryInterfaceWhenNoAddressIsGiven) {
  auto options = RunningServer::Loopback();
  options.address = "";
  RunningServer server(Hello, options);
  testhttp::Client client(server.port());  // reaches it on 127.0.0.1
  EXPECT_EQ(client.Exchange(RequestText("GET", "/any")).message.body(), "hello /any");
}

TEST(ServerListen, FailuresComeBackAsValues) {
  TestCertificate certificate;
  RunningServer taken(Hello);
  struct Case {
    const char* name;
    std::function<void(http::ServerOptions&)> set;
    std::string message_part;
  };
  const std::vector<Case> cases = {
      {"port in use", [&](auto& o) { o.port = taken.port(); }, "in use"},
      {"bad address", [](auto& o) { o.address = "not-an-address"; }, "not-an-address"},
      {"missing certificate",
       [&](auto& o) {
         o.cert_path = (certificate.dir / "none.crt").string();
         o.key_path = certificate.key.string();
       },
       "none.crt"},
      {"certificate that is no PEM",
       [&](auto& o) {
         o.cert_path = certificate.dir.string() + "/garbage.crt";
         std::ofstream(o.cert_path) << "not a certificate";
         o.key_path = certificate.key.string();
       },
       "garbage.crt"},
      {"key of another certificate",
       [&](auto& o) {
         o.cert_path = certificate.cert.string();
         o.key_path = certificate.other_key.string();
       },
       "other.key"},
      {"certificate without key", [&](auto& o) { o.cert_path = certificate.cert.string(); }, "both"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto options = RunningServer::Loopback();
    c.set(options);
    http::Server server(options, Hello);
    auto port = server.Listen();
    ASSERT_FALSE(port.ok());
    EXPECT_NE(port.error().message.find(c.message_part), std::string::npos) << port.error().message;
  }
}

TEST(ServerListen, TlsListenerAnswers) {
  TestCertificate certificate;
  auto options = RunningServer::Loopback();
  options.cert_path = certificate.cert.string();
  options.key_path = certificate.key.string();
  RunningServer server([](http::Context& ctx) { ctx.text(200, "secure " + ctx.path + " " + ctx.body); }, options);

  net::io_context ioc;
  net::ssl::context tls(net::ssl::context::tls_client);
  tls.add_certificate_authority(net::buffer(certificate.cert_pem));
  tls.set_verify_mode(net::ssl::verify_peer);
  boost::beast::ssl_stream<boost::beast::tcp_stream> stream(ioc, tls);
  boost::beast::get_lowest_layer(stream).connect(
      net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), server.port()));
  stream.handshake(net::ssl::stream_base::client);

  boost::beast::flat_buffer buffer;
  for (const char* path : {"/one", "/two"}) {  // two requests on the one TLS connection
    std::string request = RequestText("POST", path, "", "data");
    net::write(stream, net::buffer(request));
    testhttp::bhttp::response<testhttp::bhttp::string_body> reply;
    testhttp::bhttp::read(stream, buffer, reply);
    EXPECT_EQ(reply.result_int(), 200u);
    EXPECT_EQ(reply.body(), std::string("secure ") + path + " data");
  }

  // plain HTTP to the TLS listener gets no answer
  testhttp::Client plain(server.port());
  auto reply = plain.Exchange(RequestText("GET", "/plain"));
  EXPECT_TRUE(reply.ec);
}

}  // namespace
