/*
 * Checks the way from raw request bytes to the context a handler sees, and back from the handler's
 * response to the bytes on the wire. The decoding functions are called directly with tables of
 * inputs; the rest goes over a real loopback connection, where a handler either echoes its context
 * as one text or picks a response by path. The client parses each reply and the test compares it
 * with the expected row. Handlers capture the test's locals by reference, so those locals are
 * declared before the server, whose destructor joins its thread before they go.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "http/server_support.hpp"
#include "http/url_decode.hpp"

namespace {

using testhttp::Client;
using testhttp::RequestText;
using testhttp::RunningServer;

// The two decoders differ only in the plus sign: "c+d" stays as it is in a path and becomes "c d"
// in a form component. An escape cut short or with non-hex digits fails the whole input with
// nullopt instead of passing through. Decoding does not normalise, so "/%2e%2E/x" comes out as
// "/../x" and dealing with dot segments is left to whoever uses the path.
TEST(UrlDecode, PathsAndFormComponents) {
  struct Case {
    std::string in;
    std::optional<std::string> path, form;
  };
  const std::vector<Case> cases = {
      {"/a/b", "/a/b", "/a/b"},
      {"/a%2Fb%20c+d", "/a/b c+d", "/a/b c d"},
      {"%E4%B8%AD%e6%96%87", "中文", "中文"},
      {"/%2e%2E/x", "/../x", "/../x"},
      {"%", std::nullopt, std::nullopt},
      {"%4", std::nullopt, std::nullopt},
      {"%zz", std::nullopt, std::nullopt},
      {"100%", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(http::DecodePath(c.in), c.path) << c.in;
    EXPECT_EQ(http::DecodeFormComponent(c.in), c.form) << c.in;
  }
  std::multimap<std::string, std::string> pairs;
  // Pairs are split before they are decoded, so the %3D in c's value does not count as a separator
  // and gives "x=y z". The empty piece between the two ampersands is skipped, "b" without an
  // equals sign gets an empty value, and "=e" keeps its empty name. The undecodable "bad" pair is
  // dropped without stopping the pairs after it.
  http::ParseUrlEncoded("a=1&&b&a=2&bad=%zz&c=x%3Dy+z&=e", pairs);
  EXPECT_EQ(pairs,
            (std::multimap<std::string, std::string>{{"a", "1"}, {"b", ""}, {"a", "2"}, {"c", "x=y z"}, {"", "e"}}));
}

// The context a handler sees, as one text.
std::string Describe(const http::Context& ctx) {
  // Bars separate the fields and a comma ends each pair, so an empty field still shows as two
  // adjacent bars and a value landing in the wrong field fails the comparison.
  std::string s = ctx.method + "|" + ctx.target + "|" + ctx.path + "|" + ctx.raw_query + "|";
  for (const auto& [k, v] : ctx.query) s += k + "=" + v + ",";
  s += "|";
  for (const auto& [k, v] : ctx.form) s += k + "=" + v + ",";
  s += "|" + ctx.body + "|" + ctx.header("x-test") + "|" + ctx.remote_addr;
  return s;
}

TEST(ServerRequest, ContextIsFilledFromTheRequest) {
  struct Case {
    std::string request, expected;
  };
  // The form holds the query's pairs as well as the body's, with the body's value first under a
  // shared name: "name=body,name=query". Pairs are expected sorted by name, hence x=1,x=2,y=a b
  // from x=1&y=a+b&x=%32. The media type must match as a whole: "urlencodedx" leaves the form
  // empty, yet the body still arrives unchanged.
  const std::vector<Case> cases = {
      {RequestText("GET", "/a%2Fb/%E4%B8%AD?x=1&y=a+b&x=%32", "X-Test: v1\r\n"),
       "GET|/a%2Fb/%E4%B8%AD?x=1&y=a+b&x=%32|/a/b/中|x=1&y=a+b&x=%32|x=1,x=2,y=a b,|x=1,x=2,y=a b,||v1|127.0.0.1"},
      {RequestText("POST", "/form?name=query&q=2", "Content-Type: application/x-www-form-urlencoded; charset=UTF-8\r\n",
                   "name=body&z=%5B1%5D"),
       "POST|/form?name=query&q=2|/"
       "form|name=query&q=2|name=query,q=2,|name=body,name=query,q=2,z=[1],|name=body&z=%5B1%"
       "5D||127.0.0.1"},
      // Header names and the form's media type match in any case; the first of repeated headers counts.
      {RequestText("POST", "/form", "content-type: Application/X-WWW-Form-URLEncoded ;charset=x\r\n", "a=%31"),
       "POST|/form|/form|||a=1,|a=%31||127.0.0.1"},
      {RequestText("POST", "/form", "Content-Type: application/x-www-form-urlencodedx\r\nx-TEST: v1\r\nX-Test: v2\r\n",
                   "a=1"),
       "POST|/form|/form||||a=1|v1|127.0.0.1"},
      {RequestText("PUT", "/json", "Content-Type: application/json\r\n", "{\"a\":1}"),
       "PUT|/json|/json||||{\"a\":1}||127.0.0.1"},
      {RequestText("GET", "http://example.com/abs?k=v"),
       "GET|http://example.com/abs?k=v|/abs|k=v|k=v,|k=v,|||127.0.0.1"},
      {"POST /chunked HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
       "POST|/chunked|/chunked||||abcde||127.0.0.1"},
  };
  RunningServer server([](http::Context& ctx) { ctx.text(200, Describe(ctx)); });
  for (const auto& c : cases) {
    // A new connection for each case keeps a framing error in one from spoiling the next.
    Client client(server.port());
    auto reply = client.Exchange(c.request);
    ASSERT_FALSE(reply.ec) << reply.ec.message();
    EXPECT_EQ(reply.message.body(), c.expected) << c.request;
  }
}

TEST(ServerRequest, MalformedPathEscapeIsRefusedBeforeTheHandler) {
  // Atomic because the handler would set it on one of the server's threads while the test reads it
  // on its own.
  std::atomic<bool> ran{false};
  RunningServer server([&](http::Context& ctx) {
    ran = true;
    ctx.text(200, "ran");
  });
  Client client(server.port());
  auto reply = client.Exchange(RequestText("GET", "/bad%zz"));
  ASSERT_FALSE(reply.ec) << reply.ec.message();
  EXPECT_EQ(reply.status(), 400u);
  EXPECT_FALSE(ran.load());
  // After this 400 the server is also expected to end the connection, not wait for another request
  // on it.
  EXPECT_TRUE(client.ServerClosed());
}

// The process id in the name keeps test processes running at the same time out of each other's
// folders.
struct TempTree {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("server-request-" + std::to_string(::getpid()));
  TempTree() { std::filesystem::create_directories(dir); }
  ~TempTree() { std::filesystem::remove_all(dir); }
};

TEST(ServerAnswer, WrittenFromTheResponse) {
  TempTree tree;
  auto file = tree.dir / "data.bin";
  std::string content(3u << 20, '\0');  // larger than one read of the file
  // The pattern repeats every 251 bytes (0, 31, 62 and so on), a length that divides no power of
  // two, so a block of such a size sent twice or out of place changes the bytes compared.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 % 251);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // server can read it.
  std::ofstream(file, std::ios::binary) << content;

  auto kept = std::make_shared<const std::string>(content.substr(0, 100));
  RunningServer server([&](http::Context& ctx) {
    if (ctx.path == "/text") {
      ctx.set_header("X-Multi", "one");
      ctx.response.headers.emplace_back("X-Multi", "two");
      // A length set by the handler must not reach the client: the table below expects 5, the size
      // of "hello".
      ctx.response.headers.emplace_back("Content-Length", "999");
      ctx.text(201, "hello");
    } else if (ctx.path == "/file") {
      ctx.set_header("Content-Type", "application/octet-stream");
      // Skips 100 bytes at each end, so both the offset and the length matter: 3145728 - 200 =
      // 3145528 bytes are sent.
      ctx.file(200, http::FileSpan{file, 100, content.size() - 200});
    } else if (ctx.path == "/missing-file") {
      ctx.file(200, http::FileSpan{tree.dir / "nope", 0, 10});
    } else if (ctx.path == "/kept") {  // the bytes in memory, the file by that name irrelevant
      ctx.file(200, http::FileSpan{tree.dir / "nope", 7, 20, nullptr, kept});
    } else if (ctx.path == "/kept-short") {
      // The span would end at byte 27 but only 10 are held, so a 500 is expected in place of a
      // short body.
      ctx.file(200, http::FileSpan{file, 7, 20, nullptr, std::make_shared<const std::string>("0123456789")});
    } else if (ctx.path == "/304") {
      ctx.set_header("Last-Modified", "x");
      ctx.status_only(304);
    } else if (ctx.path == "/inject") {
      ctx.set_header("X-Name", "a\r\nSet-Cookie: evil=1");
      ctx.status_only(200);
    } else if (ctx.path == "/nothing") {
    }
  });

  struct Case {
    std::string method, target;
    unsigned status;
    std::string content_length;  // "" when absent
    std::string body;
  };
  const std::string span = content.substr(100, content.size() - 200);
  // A HEAD answer announces the same length as its GET but carries no body. Files that cannot
  // supply their span turn the handler's 200 into an empty 500, and the connection stays usable
  // for the next row. A 304 has no Content-Length at all, while a handler that sets nothing yields
  // an empty 200.
  const std::vector<Case> cases = {
      {"GET", "/text", 201, "5", "hello"},
      {"HEAD", "/text", 201, "5", ""},
      {"GET", "/file", 200, std::to_string(span.size()), span},
      {"HEAD", "/file", 200, std::to_string(span.size()), ""},
      {"GET", "/missing-file", 500, "0", ""},
      {"GET", "/kept", 200, "20", content.substr(7, 20)},
      {"HEAD", "/kept", 200, "20", ""},
      {"GET", "/kept-short", 500, "0", ""},
      {"GET", "/304", 304, "", ""},
      {"GET", "/nothing", 200, "0", ""},
  };
  Client client(server.port());  // all on one connection: each answer must be framed exactly
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target);
    // The parser has to be told about HEAD, or it would wait for the announced body until the
    // deadline.
    auto reply = client.Exchange(RequestText(c.method, c.target), c.method == "HEAD");
    ASSERT_FALSE(reply.ec) << reply.ec.message();
    EXPECT_EQ(reply.status(), c.status);
    EXPECT_EQ(reply.header("Content-Length"), c.content_length);
    // Compared as a bool so that a mismatch prints a size and not megabytes of content.
    EXPECT_TRUE(reply.message.body() == c.body) << "body of " << reply.message.body().size() << " bytes";
  }

  auto text = client.Exchange(RequestText("GET", "/text"));
  std::vector<std::string> multi;
  auto [from, to] = text.message.equal_range("X-Multi");
  // Both fields must arrive separately and in the order they were added.
  for (auto it = from; it != to; ++it) multi.emplace_back(it->value());
  EXPECT_EQ(multi, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(text.header("Content-Type"), "text/plain; charset=utf-8");

  auto injected = client.Exchange(RequestText("GET", "/inject"));
  // CR and LF each become a space, so the value stays on one line and no second header comes of
  // it.
  EXPECT_EQ(injected.header("X-Name"), "a  Set-Cookie: evil=1");
  EXPECT_EQ(injected.header("Set-Cookie"), "");
}

}  // namespace
