// The API description and its viewer at /swagger/*any.
#include "docs/docs.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "routers/request.hpp"
#include "routers/router.hpp"
#include "setting/setup.hpp"
#include "support/services.hpp"

using testreq::Body;
using testreq::Header;
using testreq::Request;
namespace fs = std::filesystem;

namespace {

// Parses the description and flattens it to "method path" strings such as "post /auth". A path may
// carry several methods, which is why 16 paths give 25 operations.
TEST(ReadDoc, DescribesTheDocumentedOperations) {
  auto doc = nlohmann::json::parse(docs::ReadDoc());
  EXPECT_EQ(doc["swagger"], "2.0");
  EXPECT_EQ(doc["basePath"], "/");
  for (const char* key : {"title", "description", "contact", "version"}) EXPECT_TRUE(doc["info"].contains(key)) << key;
  std::set<std::string> operations;
  for (const auto& [path, ops] : doc["paths"].items())
    for (const auto& [method, op] : ops.items()) operations.insert(method + " " + path);
  EXPECT_EQ(doc["paths"].size(), 16u);
  EXPECT_EQ(operations.size(), 25u);
  for (const char* op : {"post /auth", "get /authdata/userinfo", "post /data/GetDataByNameForm",
                         "post /data/GetDataByNames", "post /data/ImportExcel", "post /data/PostDataByName",
                         "post /data/PostDataByNameForm", "post /data/getdata", "post /data/PostDatasByName"})
    EXPECT_TRUE(operations.count(op)) << op;
  // Keeps just the parameters sent as form data; being a set, it does not depend on their order in
  // the document.
  std::set<std::string> form;
  for (const auto& p : doc["paths"]["/auth"]["post"]["parameters"])
    if (p["in"] == "formData") form.insert(p["name"].get<std::string>());
  EXPECT_EQ(form, (std::set<std::string>{"username", "password"}));
}

// Gives each test a temporary directory with a few viewer files and sends requests through a
// complete router set up to look there. The process id in the directory's name keeps test
// processes running side by side apart.
class Viewer : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::path(::testing::TempDir()) / ("viewer_" + std::to_string(::getpid()));
    fs::create_directories(base_ / "swagger");
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the first request.
    std::ofstream(base_ / "swagger/swagger-ui.css") << "css";
    std::ofstream(base_ / "swagger/swagger-ui-bundle.js.map") << "{}";
    // Present on disk yet expected to give 404: being in the directory is not enough for a file to
    // be served.
    std::ofstream(base_ / "swagger/package.json") << "{}";
    // A decoy. Its text contains "http", so the check that the served script has no "http" would
    // fail if this file were sent.
    std::ofstream(base_ / "swagger/swagger-initializer.js") << "url: \"https://elsewhere.example/sample.json\"";
    settings_.server.RunMode = "test";
    settings_.current_path = base_.string() + "/";
  }
  void TearDown() override { fs::remove_all(base_); }
  setting::Loaded settings_;  // handed to the services

  // Builds a new router for each request from the current settings. Standard output is captured
  // around Handle and thrown away, which keeps whatever the router prints out of the test's
  // output; the capture has to be ended before another can start.
  http::Context Get(const std::string& target) {
    auto router = routers::InitRouter(testsvc::Services(settings_)).value();
    auto ctx = Request("GET", target);
    testing::internal::CaptureStdout();
    router.Handle(ctx);
    testing::internal::GetCapturedStdout();
    return ctx;
  }

  fs::path base_;
};

TEST_F(Viewer, ServesPageDocumentAndAssets) {
  auto page = Get("/swagger/index.html");
  EXPECT_EQ(page.response.status, 200);
  EXPECT_EQ(Header(page, "Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(Body(page).find("swagger-ui-bundle.js"), std::string::npos);

  // our own start-up script, pointing at the document beside the page and at nothing online
  auto init = Get("/swagger/swagger-initializer.js");
  EXPECT_EQ(init.response.status, 200);
  EXPECT_NE(Body(init).find("url: \"doc.json\""), std::string::npos);
  EXPECT_NE(Body(init).find("validatorUrl: null"), std::string::npos);
  for (const auto* c : {&page, &init}) EXPECT_EQ(Body(*c).find("http"), std::string::npos) << Body(*c);

  auto doc = Get("/swagger/doc.json");
  EXPECT_EQ(doc.response.status, 200);
  EXPECT_EQ(Header(doc, "Content-Type"), "application/json");
  // The body is the compiled-in text itself, not a copy from the viewer's directory, which holds
  // no doc.json.
  EXPECT_EQ(Body(doc), docs::ReadDoc());

  auto css = Get("/swagger/swagger-ui.css");
  EXPECT_EQ(css.response.status, 200);
  EXPECT_EQ(Header(css, "Content-Type"), "text/css; charset=utf-8");
  // The last extension decides: a name ending in .js.map is sent as JSON, not as a script.
  auto map = Get("/swagger/swagger-ui-bundle.js.map");
  EXPECT_EQ(map.response.status, 200);
  EXPECT_EQ(Header(map, "Content-Type"), "application/json");
}

// The two targets with dot segments, plain and percent-encoded, would resolve to names that are
// served, so their 404 shows that paths are not resolved first. The nested path ends in a served
// file name and is refused as well.
TEST_F(Viewer, AnswersAnythingElse404) {
  for (const std::string target :
       {"/swagger/other", "/swagger/", "/swagger/package.json", "/swagger/swagger-ui.js",
        "/swagger/../swagger/swagger-ui.css", "/swagger/sub/swagger-ui.css", "/swagger/%2e%2e/swagger/doc.json"}) {
    auto ctx = Get(target);
    EXPECT_EQ(ctx.response.status, 404) << target;
    EXPECT_EQ(Body(ctx), "404 page not found") << target;
    EXPECT_EQ(Header(ctx, "Content-Type"), "text/plain") << target;
  }
}

}  // namespace
