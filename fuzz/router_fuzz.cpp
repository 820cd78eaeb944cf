// The router's path matching and trailing-slash redirects, on the service's kind of routes and
// on routes taken from the input.
// Input: a count byte, that many (up to 7) route lines "M /pattern" (M: G GET, P POST, H HEAD;
// lower case: a route that never blocks), the method line, the target.
#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "check.hpp"
#include "http/context.hpp"
#include "http/request_decode.hpp"
#include "http/router.hpp"
#include "http/url_decode.hpp"
#include "input.hpp"

namespace {

struct Route {
  std::string method, pattern;
  // What the router is told about the handler; the fuzz target later compares it with what
  // RunsInline answered for the request that ran this route.
  http::Blocking blocking;
};

const std::vector<Route>& BaseRoutes() {
  static const std::vector<Route> routes = {
      {"POST", "/auth", http::Blocking::kMay},
      {"GET", "/swagger/*any", http::Blocking::kNever},
      {"POST", "/getopenid/:code", http::Blocking::kMay},
      {"POST", "/authdata/GetDataByName", http::Blocking::kMay},
      {"GET", "/authdata/userinfo", http::Blocking::kMay},
      {"POST", "/manage/api/login", http::Blocking::kMay},
      {"GET", "/", http::Blocking::kNever},
      {"GET", "/static/*filepath", http::Blocking::kNever},
      {"HEAD", "/static/*filepath", http::Blocking::kNever},
      {"GET", "/a/:id/c", http::Blocking::kNever},
      {"POST", "/p/", http::Blocking::kMay},
  };
  return routes;
}

// Reads one line such as "G /a/:id". A line under two characters, without a space in second place
// or with another method letter gives no route. The pattern itself is not judged here, so "G "
// yields an empty one and the router decides on it.
std::optional<Route> ParseRoute(std::string_view line) {
  if (line.size() < 2 || line[1] != ' ') return std::nullopt;
  Route r;
  // Setting bit 0x20 folds an ASCII capital to lower case: 'G' (0x47) becomes 'g' (0x67).
  switch (line[0] | 0x20) {
    case 'g':
      r.method = "GET";
      break;
    case 'p':
      r.method = "POST";
      break;
    case 'h':
      r.method = "HEAD";
      break;
    default:
      return std::nullopt;
  }
  // Only the six accepted letters get this far, so comparing with 'a' is enough to tell the cases
  // apart: "g /x" never blocks, "G /x" may.
  r.blocking = line[0] >= 'a' ? http::Blocking::kNever : http::Blocking::kMay;
  r.pattern = std::string(line.substr(2));
  return r;
}

// The path a matched route stands for: its pattern with every ":name" and "*name" replaced by
// the captured value.
std::string Substitute(std::string_view pattern, const std::map<std::string, std::string>& params) {
  std::string out;
  // Skips the leading "/", which the loop writes itself. The pattern must hold at least that one
  // character, or substr below would throw; the caller puts "/" before a pattern that lacks it.
  std::size_t pos = 1;
  // One round per segment: "/a/:id/c" with id = "7" grows as "/a", "/a/7", "/a/7/c". A trailing
  // slash leaves an empty last segment, so "/p/" comes back as "/p/".
  for (;;) {
    out += '/';
    std::size_t slash = pattern.find('/', pos);
    std::string_view seg = pattern.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    if (!seg.empty() && (seg.front() == ':' || seg.front() == '*')) {
      auto it = params.find(std::string(seg.substr(1)));
      FUZZ_CHECK(it != params.end());
      // A ":" value must fill exactly one segment, while a "*" value may be empty or span several.
      FUZZ_CHECK(seg.front() == '*' || (!it->second.empty() && it->second.find('/') == std::string::npos));
      out += it->second;
    } else {
      out += seg;
    }
    if (slash == std::string_view::npos) return out;
    pos = slash + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in = fuzz::AsText(data, size);
  std::size_t extra = fuzz::TakeByte(in) % 8;
  std::vector<Route> routes = BaseRoutes();
  for (std::size_t i = 0; i < extra; ++i)
    if (auto r = ParseRoute(fuzz::TakeLine(in))) routes.push_back(*r);

  http::Router router;
  int global_runs = 0;
  router.Use([&](http::Context& ctx) {
    ++global_runs;
    ctx.next();
  });
  const Route* ran = nullptr;
  auto root = router.Root();
  // Each handler keeps a reference to its element of routes, and ran points at one, so the vector
  // must not grow or move once this loop has begun.
  for (const auto& r : routes) {
    try {
      root.Add(
          r.method, r.pattern, [&ran, &r](http::Context& ctx) { ran = &r, ctx.text(200, r.pattern); }, r.blocking);
    } catch (const std::logic_error&) {  // a malformed or conflicting pattern
    }
  }

  http::Context ctx;
  ctx.method = std::string(fuzz::TakeLine(in));
  ctx.target = std::string(in);
  if (http::DecodeTarget(ctx)) return 0;
  // Asked before Handle runs, as a prediction that the checks below hold against what then
  // happened.
  bool inline_run = router.RunsInline(ctx);
  router.Handle(ctx);
  std::string path = ctx.path.empty() ? "/" : ctx.path;

  if (ran) {
    // A pattern without its leading "/" is added below the root group's prefix "" as "/pattern".
    std::string pattern = ran->pattern.starts_with('/') ? ran->pattern : "/" + ran->pattern;
    // The middleware ran once, and the context names the same route as the handler that ran.
    FUZZ_CHECK(global_runs == 1 && ctx.full_path == pattern && ran->method == ctx.method);
    // Putting the captured values back into the pattern must rebuild the requested path exactly,
    // so no part of it is lost or added.
    FUZZ_CHECK(Substitute(pattern, ctx.params) == path);
    FUZZ_CHECK(inline_run == (ran->blocking == http::Blocking::kNever));
    return 0;
  }
  // With no route handler run, the answer must have been predicted as inline.
  FUZZ_CHECK(inline_run);
  FUZZ_CHECK(ctx.full_path.empty());
  int status = ctx.response.status;
  if (status == 301 || status == 307) {
    // A redirect is answered without the middleware: 301 for GET, 307 for other methods.
    FUZZ_CHECK(global_runs == 0 && (status == 301) == (ctx.method == "GET"));
    std::string location;
    for (const auto& [name, value] : ctx.response.headers)
      if (name == "Location") location = value;
    // A second leading slash would make a client read the next part as a host name instead of a
    // path.
    FUZZ_CHECK(!location.empty() && location.front() == '/' && (location.size() == 1 || location[1] != '/'));
    std::string_view location_path = std::string_view(location).substr(0, location.find('?'));
    auto decoded = http::DecodePath(location_path);
    FUZZ_CHECK(decoded.has_value());
    // The redirect toggles the trailing slash: "/p/" goes to "/p" and "/a" to "/a/". The path is
    // never empty here, so back() is defined.
    std::string expected = path.back() == '/' ? path.substr(0, path.size() - 1) : path + "/";
    // Leading slashes collapse to one: "//a/" has two, so one is erased, giving "/a/". When only
    // slashes are left, the search finds nothing and min falls back to the length.
    std::size_t slashes = std::min(expected.find_first_not_of('/'), expected.size());
    if (slashes > 1) expected.erase(0, slashes - 1);
    FUZZ_CHECK(*decoded == expected);
    // When the raw target holds no line break, one in the header could only have come from
    // decoding an escape such as %0A.
    if (ctx.target.find_first_of("\r\n") == std::string::npos)
      FUZZ_CHECK(location.find_first_of("\r\n") == std::string::npos);
    return 0;
  }
  // All that is left is the plain 404, which does pass through the middleware.
  FUZZ_CHECK(global_runs == 1 && status == 404);
  return 0;
}
