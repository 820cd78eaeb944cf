/*
 * Checks the exact text of the answers written to a request's context, and the log lines for
 * failed checks. A table of small functions each answers on a fresh context, and one loop compares
 * status, content type and body with the expected ones. Two further tests cover a payload that
 * cannot be written as JSON and the logging of validation errors. Bodies are compared byte for
 * byte, so member order and escaping are part of what is fixed here.
 */
#include "app/reply.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <regex>

#include "app/mark_errors.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"
#include "logging/log_fixture.hpp"
#include "logging/setup.hpp"

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// std::get throws if the body is held as anything but a string, which fails the test.
std::string Body(const http::Context& c) { return std::get<std::string>(c.response.body); }

// Compares the name with its exact case and returns the first match, or empty text if there is
// none.
std::string ContentType(const http::Context& c) {
  for (const auto& [name, value] : c.response.headers)
    if (name == "Content-Type") return value;
  return "";
}

TEST(Reply, AnswersInTheEnvelopes) {
  // An ordered_json keeps the order of insertion, so sqlname stays before enable; a plain json
  // object would sort enable first.
  OrderedJson record;
  record["sqlname"] = "getEquipment";
  record["enable"] = 1;
  struct Case {
    const char* name;
    std::function<void(const app::Reply&)> answer;
    int status;
    std::string body;
  };
  // In the first envelope "code" repeats the HTTP status, and the e:: code merely picks msg; a
  // code without a message, such as 12345, falls back to "fail".
  const Case cases[] = {
      {"none", [](auto& r) { r.Response(200, e::SUCCESS, nullptr); }, 200, R"({"code":200,"data":null,"msg":"ok"})"},
      {"code picks only the message", [](auto& r) { r.Response(200, e::ERROR, "x"); }, 200,
       R"({"code":200,"data":"x","msg":"fail"})"},
      {"status from httpCode", [](auto& r) { r.Response(500, e::ERROR_AUTH_CHECK_TOKEN_FAIL, Json::array()); }, 500,
       R"({"code":500,"data":[],"msg":"Token鉴权失败"})"},
      {"unknown code", [](auto& r) { r.Response(200, 12345, 7); }, 200, R"({"code":200,"data":7,"msg":"fail"})"},
      {"html escaped", [](auto& r) { r.Response(200, e::SUCCESS, "<b>"); }, 200,
       R"({"code":200,"data":"\u003cb\u003e","msg":"ok"})"},
      {"map sorted",
       [](auto& r) {
         r.Response(200, e::SUCCESS, std::map<std::string, int>{{"b", 1}, {"a", 2}});
       },
       200, R"({"code":200,"data":{"a":2,"b":1},"msg":"ok"})"},
      {"record in field order", [&](auto& r) { r.Response(200, e::SUCCESS, record); }, 200,
       R"({"code":200,"data":{"sqlname":"getEquipment","enable":1},"msg":"ok"})"},
      {"payload already JSON text", [](auto& r) { r.ResponseRaw(200, e::ERROR, R"({"b":[1]})"); }, 200,
       R"({"code":200,"data":{"b":[1]},"msg":"fail"})"},
      {"form envelope",
       [](auto& r) {
         // In this envelope success is 1 for the failure below as well, so errorNo and message are
         // what tell the two apart.
         r.ResponseEq(200, e::SUCCESS, 0, Json{{"id", 3}});
       },
       200, R"({"code":200,"errorNo":0,"message":"ok","results":{"id":3},"success":1})"},
      {"form envelope of a failure", [](auto& r) { r.ResponseEq(200, e::ERROR_ADD_FAIL, 1062, "dup"); }, 200,
       R"({"code":200,"errorNo":1062,"message":"新增对象失败","results":"dup","success":1})"},
      {"second answer appends under the first status",
       [](auto& r) {
         // The second answer adds its text to the body, with 500 in its own envelope, but the
         // response status stays 200.
         r.Response(200, e::SUCCESS, 1);
         r.Response(500, e::ERROR, 2);
       },
       200, R"({"code":200,"data":1,"msg":"ok"}{"code":500,"data":2,"msg":"fail"})"},
      {"message envelope escaped as the writer does", [](auto& r) { r.Message(400, "<a>\"\n\u2028"); }, 400,
       R"({"message":"\u003ca\u003e\"\n\u2028"})"},
      {"bare map sorted",
       [](auto& r) {
         r.Bare(200, Json{{"size", 3}, {"hash", "h"}});
       },
       200, R"({"hash":"h","size":3})"},
      {"bare text", [](auto& r) { r.Bare(200, "Options Request!"); }, 200, R"("Options Request!")"},
      {"empty", [](auto& r) { r.Empty(200); }, 200, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    http::Context ctx;
    c.answer(app::Reply{ctx});
    EXPECT_TRUE(ctx.written());
    EXPECT_EQ(ctx.response.status, c.status);
    // Holds for the empty answer too, which has a content type but no body.
    EXPECT_EQ(ContentType(ctx), "application/json; charset=utf-8");
    EXPECT_EQ(Body(ctx), c.body);
  }
}

// JSON has no form for NaN. The exception has to come before anything reaches the context, so that
// the caller can still send another answer; both envelopes are tried, with the value in an object
// and in a list.
TEST(Reply, APayloadThatCannotBeWrittenWritesNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  http::Context ctx;
  app::Reply r{ctx};
  EXPECT_THROW(r.Response(200, e::SUCCESS, Json{{"v", nan}}), json::WriteError);
  EXPECT_THROW(r.ResponseEq(200, e::SUCCESS, 0, std::vector<double>{1, nan}), json::WriteError);
  EXPECT_FALSE(ctx.written());
  EXPECT_EQ(Body(ctx), "");
}

TEST(MarkErrors, LogsEachFailedCheckWithItsKeyAndMessage) {
  logtest::ProgramDir dir;
  ASSERT_EQ(logging::Open(dir.log_files()), std::nullopt);
  app::MarkErrors({{"name", "名称不能为空"}, {"pasture_id", "必须是数字"}});
  // An empty list logs nothing; a line from it would make the match below fail, as regex_match has
  // to cover the whole text.
  app::MarkErrors({});
  auto text = logtest::ReadFile(dir.log_file());
  // The raw string contains real line breaks, which match the ends of the log lines, so the lines
  // that continue it must not be indented. The file named in the log is mark_errors.cpp, not this
  // caller.
  const std::regex expected(
      R"(\[INFO\]\[mark_errors\.cpp:\d+\]\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} \[name 名称不能为空\]
\[INFO\]\[mark_errors\.cpp:\d+\]\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} \[pasture_id 必须是数字\]
)");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

}  // namespace
