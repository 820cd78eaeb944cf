// The service's TLS listener bounds the handshake, the reading of each request and each write by
// ReadTimeout and WriteTimeout, as the plain listener does, and closes idle kept-alive connections.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

#include "http/router.hpp"
#include "service/listeners.hpp"
#include "support/held_port.hpp"
#include "support/self_signed.hpp"
#include "support/tls_client.hpp"

namespace {

using namespace std::chrono_literals;
using testsupport::HeldPort;
using testsupport::TlsClient;

constexpr auto kReadTimeout = 2s;
constexpr auto kWriteTimeout = 1s;
constexpr auto kMargin = 1500ms;  // what a loaded machine may add to a time-out
constexpr std::size_t kBigAnswer = 64u << 20;

std::shared_ptr<const http::Router> Routes() {
  auto router = std::make_shared<http::Router>();
  router->Root().GET("/hello", [](http::Context& ctx) { ctx.text(200, "hello"); });
  router->Root().GET(
      "/big", [](http::Context& ctx) { ctx.write(200, "application/octet-stream", std::string(kBigAnswer, 'x')); });
  return router;
}

class TlsListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setting::Server server;
    server.HttpsPort = port_;
    server.CrtPath = certificate_.cert.string();
    server.KeyPath = certificate_.key.string();
    server.ReadTimeout = kReadTimeout;
    server.WriteTimeout = kWriteTimeout;
    auto listener = service::TlsListener(server, setting::App{}, 0ms, Routes());
    serving_ = std::jthread([listener](std::stop_token stop) { (void)listener.serve(stop); });
    ASSERT_TRUE(Answering());
  }

  // A TLS client whose handshake is done.
  std::unique_ptr<TlsClient> Connected() {
    auto client = std::make_unique<TlsClient>(port_);
    auto failed = client->Handshake();
    EXPECT_EQ(failed, "");
    return client;
  }

  bool Answering() {
    for (int i = 0; i < 100; ++i) {
      try {
        TlsClient client(port_);
        if (client.Handshake().empty()) return true;
      } catch (const std::exception&) {
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  static void ExpectClosedAtTimeout(std::optional<std::chrono::milliseconds> closed, std::chrono::seconds timeout) {
    ASSERT_TRUE(closed.has_value()) << "still open " << (timeout + kMargin).count() << " ms on";
    EXPECT_GE(*closed, timeout - 200ms);
    EXPECT_LE(*closed, timeout + kMargin);
  }

  testsupport::CertificateFiles certificate_;
  HeldPort held_{HeldPort::Use::kForServer};
  std::uint16_t port_ = held_.port();
  std::jthread serving_;
};

TEST_F(TlsListenerTest, AWholeRequestIsAnswered) {
  auto client = Connected();
  for (int i = 0; i < 2; ++i) {  // kept alive
    ASSERT_TRUE(client->Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n"));
    auto answer = client->ReadAnswer();
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
    EXPECT_EQ(answer.substr(answer.size() - 5), "hello");
  }
}

TEST_F(TlsListenerTest, AConnectionThatNeverSendsAClientHelloIsClosed) {
  TlsClient client(port_);
  ExpectClosedAtTimeout(client.WaitClosed(kReadTimeout + kMargin + 1s), kReadTimeout);
}

// One byte a second: a deadline that each byte put off would never fire.
TEST_F(TlsListenerTest, AHeaderSentOneByteASecondIsCut) {
  auto client = Connected();
  ExpectClosedAtTimeout(client->Trickle("GET /hello HTTP/1.1\r\nHost: x\r\nX-Pad: padding\r\n\r\n", 1s), kReadTimeout);
}

TEST_F(TlsListenerTest, AnIdleKeptAliveConnectionIsClosed) {
  auto client = Connected();
  ASSERT_TRUE(client->Send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n"));
  ASSERT_NE(client->ReadAnswer(), "");
  ExpectClosedAtTimeout(client->WaitClosed(kReadTimeout + kMargin + 1s), kReadTimeout);
}

// A client that reads a large answer at about 16 MB a second (a 16 KB record a millisecond): the
// whole answer would take four seconds, and every write makes progress, so a deadline put off by
// each write would never fire.
TEST_F(TlsListenerTest, AnAnswerTheClientTakesSlowlyIsCut) {
  auto client = Connected();
  ASSERT_TRUE(client->Send("GET /big HTTP/1.1\r\nHost: x\r\n\r\n"));
  ASSERT_TRUE(client->WaitClosed(30s, 1ms).has_value());
  EXPECT_LT(client->dropped(), kBigAnswer) << "the whole answer came through";
}

}  // namespace
