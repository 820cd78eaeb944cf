/*
 * Runs a curl handle against local HTTP servers, some of them behind a proxy that spoils the
 * exchange on request. The handle's Get and Post return either a reply or an error with a message,
 * and an HTTP status such as 404 still counts as a reply. Each test sends its requests one after
 * another through a single handle, so settings or headers left over from one would show up in the
 * next. Where it matters, the servers' record of requests proves what was really sent, or that
 * nothing was.
 */
#include "curl/transfer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include "support/fake_http.hpp"
#include "support/fault_proxy.hpp"

namespace {

using namespace std::chrono_literals;
using testsupport::Fault;
using testsupport::FaultProxy;
using Millis = std::chrono::milliseconds;

// The second value limits the whole exchange and the third the size of the reply's body, here
// 1048576 bytes.
const curl::Limits kShort{1s, 1s, 1 << 20};

// Compares the whole line, case and spacing included; HasHeader is the one that looks for a name
// in any case.
bool HasHeaderLine(const fakehttp::Request& r, const std::string& line) {
  return std::find(r.header_lines.begin(), r.header_lines.end(), line) != r.header_lines.end();
}

// The size test comes first so that the index stays inside the line. The colon right after the
// name keeps Content-Type from matching a longer name that merely begins with it. The letters are
// compared as unsigned char because std::tolower is undefined for negative values, which a plain
// char can hold.
bool HasHeader(const fakehttp::Request& r, const std::string& name) {
  return std::any_of(r.header_lines.begin(), r.header_lines.end(), [&](const std::string& line) {
    return line.size() > name.size() && line[name.size()] == ':' &&
           std::equal(name.begin(), name.end(), line.begin(),
                      [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
  });
}

// One exchange, and what the server must and must not see of it.
struct Exchange {
  const char* name;
  bool post;
  std::string target;
  std::string body;
  std::string content_type;
  std::vector<std::string> extra;
  long status;                      // the server answers by target
  std::vector<std::string> seen;    // header lines it gets
  std::vector<std::string> unseen;  // header names it does not get
};

// Must agree with the status written in each row of the exchanges, since the server answers from
// here and the test compares with the row.
long StatusFor(const std::string& target) {
  if (target == "/created") return 201;
  if (target == "/missing") return 404;
  return 200;
}

// All through one handle in turn: nothing of one exchange stays for the next.
TEST(CurlHandle, RequestsReachTheServerAsSentAndRepliesComeBackAsAnswered) {
  fakehttp::Server server([](const fakehttp::Request& r) {
    return fakehttp::Reply{int(StatusFor(r.target)), "answer to " + r.method + " " + r.target};
  });
  const std::string big(5000, 'e');
  // The order of the rows matters: each GET follows a POST and must not carry its content headers,
  // and later rows check that the first row's extra headers are gone. The body with a zero byte
  // gives its length, 5, because the literal would otherwise end at once. An extra header of a
  // name and a bare colon, as in "Expect:", is libcurl's way of leaving that header out.
  const Exchange exchanges[] = {
      {"post with extra headers",
       true,
       "/cgi-bin/message/send?access_token=t1",
       R"({"touser":"ZhangWei","text":{"content":"甲"}})",
       "application/json; charset=utf-8",
       {"SOAPAction: urn:send", "X-Trace: 7"},
       200,
       {"Content-Type: application/json; charset=utf-8", "SOAPAction: urn:send", "X-Trace: 7"},
       {}},
      {"get after a post",
       false,
       "/cgi-bin/gettoken?corpid=c&corpsecret=s",
       "",
       "",
       {},
       200,
       {},
       {"Content-Type", "Content-Length", "SOAPAction", "X-Trace"}},
      {"bytes of any value",
       true,
       "/upload",
       std::string("\0\x01\xff\r\n", 5),
       "application/octet-stream",
       {},
       200,
       {"Content-Type: application/octet-stream"},
       {"SOAPAction", "X-Trace"}},
      {"a long body without waiting to continue",
       true,
       "/created",
       big,
       "text/xml",
       {"Expect:"},
       201,
       {"Content-Type: text/xml"},
       {"Expect"}},
      {"an empty post answered 404", true, "/missing", "", "text/plain", {}, 404, {}, {"Expect", "SOAPAction"}},
      {"a get again", false, "/", "", "", {}, 200, {}, {"Content-Type", "Content-Length"}},
  };
  curl::Handle curl;
  ASSERT_TRUE(curl.ok());
  ASSERT_NE(curl.get(), nullptr);
  for (const Exchange& x : exchanges) {
    SCOPED_TRACE(x.name);
    const std::size_t before = server.requests().size();
    const std::string url = server.base_url() + x.target;
    auto reply = x.post ? curl.Post(url, x.body, x.content_type, kShort, x.extra) : curl.Get(url, kShort);
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(reply->status, x.status);
    EXPECT_EQ(reply->body, std::string("answer to ") + (x.post ? "POST " : "GET ") + x.target);

    // Kept in a local because got refers into it. One more request than before shows that the
    // exchange was sent exactly once.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), before + 1);
    const fakehttp::Request& got = requests.back();
    EXPECT_EQ(got.method, x.post ? "POST" : "GET");
    EXPECT_EQ(got.target, x.target);
    EXPECT_EQ(got.body, x.body);
    if (x.post) {
      // Holds for the empty body too, which must announce a length of 0.
      EXPECT_TRUE(HasHeaderLine(got, "Content-Length: " + std::to_string(x.body.size())));
    }
    for (const auto& line : x.seen) EXPECT_TRUE(HasHeaderLine(got, line)) << line;
    for (const auto& name : x.unseen) EXPECT_FALSE(HasHeader(got, name)) << name;
  }
}

TEST(CurlHandle, AReplyLongerThanTheBoundIsRefused) {
  fakehttp::Server server([](const fakehttp::Request& r) {
    // The path names the size of the answer: "/101" gives 101 bytes.
    return fakehttp::Reply{200, std::string(std::stoul(r.target.substr(1)), 'r')};
  });
  struct Case {
    std::size_t size;
    std::size_t max;
    bool ok;
  };
  curl::Handle curl;
  // The bound itself is still allowed, so 100 bytes pass at 100 and 101 do not, and a bound of 0
  // lets through only an empty body. 256 << 10 is 262144, which a body of 300000 bytes crosses
  // late in the transfer.
  for (const Case c : {Case{0, 0, true},
                       {1, 0, false},
                       {100, 100, true},
                       {101, 100, false},
                       {300000, 256 << 10, false},  // past the bound in a later piece
                       {300000, 300000, true}}) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, at most " + std::to_string(c.max));
    auto reply = curl.Get(server.base_url() + "/" + std::to_string(c.size), {1s, 1s, c.max});
    ASSERT_EQ(reply.ok(), c.ok) << (reply ? "" : reply.error().message);
    if (c.ok) {
      EXPECT_EQ(reply->body.size(), c.size);
    } else {
      // This is libcurl's text for a write callback that did not take all the bytes it was given.
      EXPECT_EQ(reply.error().message, "Failed writing received data to disk/application");
    }
  }
}

// The whole exchange is bounded, not only the connecting: a server that takes the connection and
// stalls, or trickles its answer, is left when `total` has passed.
TEST(CurlHandle, TheTotalLimitEndsAStalledExchange) {
  fakehttp::Server server(200, std::string(100, 'a'));
  FaultProxy proxy("127.0.0.1", std::uint16_t(server.port()), 100ms);
  // The first limit is five seconds and the second one, so an end after about one second can come
  // only from the second.
  const curl::Limits limits{5s, 1s, 1 << 20};
  curl::Handle curl;
  for (const Fault fault : {Fault::kSilent, Fault::kSlow}) {
    SCOPED_TRACE(int(fault));
    proxy.Set(fault);
    const auto start = std::chrono::steady_clock::now();
    auto reply = curl.Post(proxy.base_url() + "/slow", "{}", "application/json", limits);
    const auto took = std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - start);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message, "Timeout was reached");
    // The lower bound shows that the call waited for its limit instead of failing early, with a
    // little room for rounding; the upper one stays well below five seconds.
    EXPECT_GE(took, 900ms);
    EXPECT_LE(took, 2500ms);
  }
}

// Each failure gives libcurl's reason (or ours), never the address asked for.
TEST(CurlHandle, FailuresGiveTheReasonWithoutTheAddress) {
  fakehttp::Server server([](const fakehttp::Request& r) {
    return fakehttp::Reply{200, r.target == "/long" ? std::string(1000, 'l') : ""};
  });
  fakehttp::Server tls(200, "secret", fakehttp::Server::Transport::kSelfSignedTls);
  FaultProxy proxy("127.0.0.1", std::uint16_t(server.port()));
  const std::string closed = "http://127.0.0.1:" + std::to_string(fakehttp::ClosedPort());
  struct Case {
    const char* name;
    Fault fault;
    std::string url;
    std::string error;
  };
  // The two cut answers differ in their body: /short has none, so the cut falls in the headers,
  // while /long has 1000 bytes and loses part of them. The ftp row aims at a port where a server
  // does listen, so its failure is due to the scheme and not to a refused connection.
  const Case cases[] = {
      {"nobody listens", Fault::kNone, closed + "/x", "Couldn't connect to server"},
      {"the relay refuses", Fault::kRefuse, proxy.base_url() + "/x", "Couldn't connect to server"},
      {"cut inside the headers", Fault::kCloseMidAnswer, proxy.base_url() + "/short",
       "the connection closed inside the answer's headers"},
      {"cut inside the body", Fault::kCloseMidAnswer, proxy.base_url() + "/long", "Transferred a partial file"},
      {"no HTTP", Fault::kGarbage, proxy.base_url() + "/x", "Unsupported protocol"},
      {"an untrusted certificate", Fault::kNone, "https://127.0.0.1:" + std::to_string(tls.port()) + "/x",
       "SSL peer certificate or SSH remote key was not OK"},
      {"not http", Fault::kNone, "ftp://127.0.0.1:" + std::to_string(server.port()) + "/x", "Unsupported protocol"},
      {"a local file", Fault::kNone, "file:///etc/hostname", "Unsupported protocol"},
  };
  curl::Handle curl;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    proxy.Set(c.fault);
    auto reply = curl.Get(c.url, kShort);
    ASSERT_FALSE(reply) << reply->body;
    EXPECT_EQ(reply.error().message, c.error);
    EXPECT_EQ(reply.error().message.find("127.0.0.1"), std::string::npos);
  }
  // The certificate is turned down during the handshake, before a request could be sent.
  EXPECT_TRUE(tls.requests().empty());
  EXPECT_EQ(server.requests().size(), 2u);  // only the two cut answers were asked for
}

TEST(CurlHandle, EscapeEncodesEveryByteButTheUnreservedOnes) {
  struct Case {
    std::string value;
    std::string escaped;
  };
  // Bytes are escaped one by one, so the two Chinese characters, three UTF-8 bytes each, become
  // six escapes. A space becomes %20 and not a plus sign. The row with a zero byte passes its
  // length so that the b after it is part of the value.
  const Case cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b+c&d=e/f?g#h%", "a%20b%2Bc%26d%3De%2Ff%3Fg%23h%25"},
      {"南山", "%E5%8D%97%E5%B1%B1"},
      {std::string("a\0b", 3), "a%00b"},
      {"\r\n\"'<>", "%0D%0A%22%27%3C%3E"},
  };
  curl::Handle curl;
  for (const Case& c : cases) EXPECT_EQ(curl.Escape(c.value), c.escaped) << c.value;
}

}  // namespace
