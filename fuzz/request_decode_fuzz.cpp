// Request decoding: the target's path and query, url-encoded forms, and percent-decoding.
// Input: one flag byte (bit 0: a url-encoded form body, bit 1: HEAD), the target up to '\n', the body.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "check.hpp"
#include "http/context.hpp"
#include "http/request_decode.hpp"
#include "http/url_decode.hpp"
#include "input.hpp"

namespace {

std::string PercentEncodeAll(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Taking each char as unsigned keeps c >> 4 within 0 to 15 for bytes above 127; 'a' (0x61)
  // becomes "%61".
  for (unsigned char c : text) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

void CheckDecoders(std::string_view text) {
  auto path = http::DecodePath(text);
  auto form = http::DecodeFormComponent(text);
  FUZZ_CHECK(path.has_value() == form.has_value());
  // An escape shrinks three characters to one and '+' to blank keeps the length, so the two
  // results may differ in content but not in size.
  if (path) FUZZ_CHECK(path->size() <= text.size() && form->size() == path->size());
  if (text.find('%') == std::string_view::npos) {
    // An empty optional equals no string, so this also demands that text without '%' decodes.
    FUZZ_CHECK(path == std::string(text));
    std::string blanks(text);
    std::replace(blanks.begin(), blanks.end(), '+', ' ');
    FUZZ_CHECK(form == blanks);
  }
  // A '+' goes in as "%2b" and must come back as '+' from the form decoder too, not as a blank.
  std::string encoded = PercentEncodeAll(text);
  FUZZ_CHECK(http::DecodePath(encoded) == std::string(text));
  FUZZ_CHECK(http::DecodeFormComponent(encoded) == std::string(text));
}

void CheckRequest(unsigned char flags, std::string_view target, std::string_view body) {
  http::Context ctx;
  ctx.method = flags & 2 ? "HEAD" : "POST";
  ctx.target = std::string(target);
  ctx.body = std::string(body);
  if (flags & 1) ctx.headers.emplace("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
  ctx.form.emplace("from-multipart", "kept");
  auto failed = http::DecodeRequest(ctx);
  std::size_t question = target.find('?');
  if (failed) {
    // Only the path can be grounds for refusal: refusing "/a?x=%zz" would stop the target, as "/a"
    // decodes and holds no "://".
    FUZZ_CHECK(!http::DecodePath(target.substr(0, question)) ||
               target.substr(0, question).find("://") != std::string::npos);
    return;
  }
  FUZZ_CHECK(ctx.raw_query ==
             (question == std::string_view::npos ? std::string() : std::string(target.substr(question + 1))));
  FUZZ_CHECK(ctx.response.head_only == ((flags & 2) != 0));
  if (!target.empty() && target.front() == '/') FUZZ_CHECK(ctx.path == http::DecodePath(target.substr(0, question)));
  FUZZ_CHECK(ctx.form.count("from-multipart") >= 1);
  // One for the field put in before decoding, plus every query pair; a url-encoded body may add
  // more.
  FUZZ_CHECK(ctx.form.size() >= 1 + ctx.query.size());
  // An upper bound: "a=1&b=2" has one '&' and allows 2 pairs, and an empty query still allows 1.
  std::size_t pairs = 1 + std::count(ctx.raw_query.begin(), ctx.raw_query.end(), '&');
  FUZZ_CHECK(ctx.query.size() <= pairs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in = fuzz::AsText(data, size);
  unsigned char flags = fuzz::TakeByte(in);
  std::string_view target = fuzz::TakeLine(in);
  CheckDecoders(target);
  CheckRequest(flags, target, in);
  std::multimap<std::string, std::string> pairs;
  // The body is parsed as pairs here whatever bit 0 says.
  http::ParseUrlEncoded(in, pairs);
  for (const auto& [key, value] : pairs) FUZZ_CHECK(key.size() + value.size() <= in.size());
  return 0;
}
