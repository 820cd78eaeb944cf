// The token check of the /authdata and /thi groups, made when the request header is read: a
// refusal needs neither the body nor a worker, and the chain takes the verdict it found.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>

#include "auth/routes.hpp"
#include "http/server_support.hpp"
#include "routers/request.hpp"
#include "routers/router.hpp"
#include "support/services.hpp"
#include "support/tokens.hpp"

namespace {

using testhttp::Client;
using testhttp::RequestText;
using testhttp::RunningServer;

const std::string kSecret = "admission-secret";

// The token expires an hour from now and is signed with kSecret, so it is accepted only while the
// settings hold that secret.
std::string GoodToken() {
  auto exp = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return tokens::Signed(R"({"username":"alice","exp":)" + std::to_string(exp.count() + 3600) + "}", kSecret);
}

// Only the code differs between refusals: 400 for a missing token and 20001 for one that cannot be
// accepted. The HTTP status is 200 in both cases.
std::string Refusal(int code) { return R"({"code":)" + std::to_string(code) + R"(,"data":null,"msg":"登录超时"})"; }

// Each test gets a fresh router with one protected route, whose handler counts its runs and can be
// held. mu_ guards the counter and the release flag, as handlers run on server threads while the
// test waits on cv_.
class TokenAdmission : public ::testing::Test {
 protected:
  // Declared before router_, so it is destroyed after it.
  setting::Loaded settings_;  // handed to the services
  void SetUp() override {
    settings_.app.JwtSecret = kSecret;
    middleware::UseGlobalChain(router_);
    auto authdata = router_.Group("/authdata");
    auth::UseTokenCheck(authdata, testsvc::Services(settings_));
    authdata.POST(
        "/who", [this](http::Context& ctx) { Who(ctx); }, http::Blocking::kMay, http::Uploads::kYes);
  }

  // Answers the login name; while `blocking_` is set, only once released.
  void Who(http::Context& ctx) {
    // The wait gives the mutex up, so a second request can enter and raise ran_ to 2 while the
    // first is held.
    std::unique_lock lock(mu_);
    ++ran_;
    cv_.notify_all();
    // Bounded only so that a failing server ends the test instead of hanging it.
    if (blocking_ && !cv_.wait_for(lock, std::chrono::seconds(30), [&] { return released_; }))
      return ctx.text(200, "gave up");
    ctx.text(200, ctx.get("jwt_username").value_or("<unset>"));
  }

  http::Router router_;
  std::mutex mu_;
  std::condition_variable cv_;
  int ran_ = 0;
  bool blocking_ = false, released_ = false;
};

// The verdict of admission is what the middleware goes by: the token is not checked again, and
// nothing lands in the context values before the chain runs.
TEST_F(TokenAdmission, TheChainTakesTheVerdictOfAdmission) {
  auto good = testreq::Request("POST", "/authdata/who", {{"token", GoodToken()}});
  // An accepted token sends the request on to a worker, while a refused one is to be answered at
  // once.
  EXPECT_EQ(router_.Admit(good).run, http::Admission::Run::kWorker);
  EXPECT_TRUE(good.values.empty());
  settings_.app.JwtSecret = "changed since";  // a second check would refuse it
  testing::internal::CaptureStdout();
  router_.Handle(good);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(testreq::Body(good), "alice");

  auto bad = testreq::Request("POST", "/authdata/who", {{"token", "a.b.c"}});
  EXPECT_EQ(router_.Admit(bad).run, http::Admission::Run::kNow);
  EXPECT_TRUE(bad.values.empty());
  testing::internal::CaptureStdout();
  router_.Handle(bad);
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(testreq::Body(bad), Refusal(20001));
  EXPECT_NE(log.find("   map[] \n"), std::string::npos) << log;
  EXPECT_EQ(ran_, 1);  // the good one
}

TEST_F(TokenAdmission, ARefusalIsAnsweredBeforeTheBody) {
  auto dir = std::filesystem::temp_directory_path() / ("token-admission-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto options = RunningServer::Loopback();
  options.spool_dir = dir.string();
  // The announced body of 2147483648 bytes is 2 GiB, below this limit of 4 GiB, so the size cannot
  // be what gets the request refused.
  options.upload_limit = 4ull << 30;
  RunningServer server(router_, options);
  const std::string head =
      "POST /authdata/who HTTP/1.1\r\nHost: x\r\nOrigin: http://front.example\r\n"
      "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 2147483648\r\n";
  // Just over 64 KiB of the announced 2 GiB is ever sent, so a server that waited for the whole
  // body would have no answer to give.
  const std::string little =
      "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"f\"\r\n\r\n" + std::string(64 * 1024, 'x');
  for (const auto& [token, code] : std::vector<std::pair<std::string, int>>{{"", 400}, {"token: a.b.c\r\n", 20001}}) {
    Client client(server.port());
    auto reply = client.Exchange(head + token + "\r\n" + little);
    ASSERT_FALSE(reply.ec) << reply.ec.message();
    EXPECT_EQ(reply.status(), 200u);
    EXPECT_EQ(reply.message.body(), Refusal(code));
    EXPECT_EQ(reply.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(reply.header("Access-Control-Allow-Origin"), "*");
    // The rest of the body was never read, so the connection cannot carry another request.
    EXPECT_TRUE(client.ServerClosed());
  }
  // No part of the upload may have reached the spool folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
  EXPECT_EQ(ran_, 0);
}

TEST_F(TokenAdmission, ARefusalDoesNotWaitForTheWorkers) {
  // Set before the server starts, so no handler can be reading it yet.
  blocking_ = true;
  auto options = RunningServer::Loopback();
  options.io_threads = 1;
  options.workers = 2;
  RunningServer server(router_, options);
  auto busy = [&] {
    return std::async(std::launch::async, [&] {
      Client client(server.port());
      return client.Exchange(RequestText("POST", "/authdata/who", "token: " + GoodToken() + "\r\n", "{}"))
          .message.body();
    });
  };
  auto first = busy(), second = busy();
  {
    std::unique_lock lock(mu_);
    // Both workers must be inside the handler before the refusals are sent. Otherwise a free
    // worker could answer them and the test would prove nothing.
    ASSERT_TRUE(cv_.wait_for(lock, std::chrono::seconds(30), [&] { return ran_ == 2; }));
  }
  Client client(server.port());
  // With both workers held, these two answers can only come from outside the worker pool.
  auto missing = client.Exchange(RequestText("POST", "/authdata/who", "", "{}"));
  auto bad = client.Exchange(RequestText("POST", "/authdata/who", "token: a.b.c\r\n", "{}"));
  {
    std::lock_guard lock(mu_);
    released_ = true;
  }
  cv_.notify_all();
  EXPECT_EQ(missing.message.body(), Refusal(400));
  EXPECT_EQ(bad.message.body(), Refusal(20001));
  // A login name here, and not "gave up", shows that the refusals arrived before the held handlers
  // ran out of time.
  EXPECT_EQ(first.get(), "alice");
  EXPECT_EQ(second.get(), "alice");
}

}  // namespace
