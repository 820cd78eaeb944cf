/*
 * Starts servers with different options and checks what listening gives back: a port that answers
 * real requests, or an error value. The tests that expect success let RunningServer start the
 * server and then talk to its port() as a client. The failure test builds http::Server itself and
 * calls Listen, so that it can look at the error.
 */
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <fstream>

#include "http/server_support.hpp"
#include "support/self_signed.hpp"

namespace {

namespace net = boost::asio;
using testhttp::RequestText;
using testhttp::RunningServer;

// Echoes the path, so a matching body shows that the request reached this handler and not just an
// open port.
void Hello(http::Context& ctx) { ctx.text(200, "hello " + ctx.path); }

TEST(ServerListen, PortZeroTakesAFreePortAndReportsIt) {
  RunningServer server(Hello);
  // Stops the test here on 0, since the client below would have no port to connect to.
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
  testsupport::CertificateFiles certificate;
  // Keeps its port bound until the test ends; the first case reads that port by reference, inside
  // the loop.
  RunningServer taken(Hello);
  struct Case {
    const char* name;
    // Runs in the loop on fresh options, so one case's settings don't reach the next.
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
         // The temporary stream closes at the end of this statement, so the text is in the file
         // before Listen reads it.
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
    // The part looked for shows that the case failed for its own reason: a key that doesn't match
    // must be reported under other.key, not under the certificate's name.
    EXPECT_NE(port.error().message.find(c.message_part), std::string::npos) << port.error().message;
  }
}

TEST(ServerListen, TlsListenerAnswers) {
  testsupport::CertificateFiles certificate;
  auto options = RunningServer::Loopback();
  options.cert_path = certificate.cert.string();
  options.key_path = certificate.key.string();
  RunningServer server([](http::Context& ctx) { ctx.text(200, "secure " + ctx.path + " " + ctx.body); }, options);

  net::io_context ioc;
  net::ssl::context tls(net::ssl::context::tls_client);
  // The test certificate is the client's one authority, so with verify_peer the handshake throws
  // unless the server's certificate verifies against it.
  tls.add_certificate_authority(net::buffer(certificate.cert_pem));
  tls.set_verify_mode(net::ssl::verify_peer);
  boost::beast::ssl_stream<boost::beast::tcp_stream> stream(ioc, tls);
  boost::beast::get_lowest_layer(stream).connect(
      net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), server.port()));
  stream.handshake(net::ssl::stream_base::client);

  // Shared by both reads: a read may take in bytes past its own message, and the next read needs
  // them.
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
