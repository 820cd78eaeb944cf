// The request head and body reader, fed bytes as reads from a socket give them, then the decoding
// of the request as the session does it. The same bytes read whole must give the same request.
// Input: the piece-size seed byte, the limits byte (low half: header, high half: body), the bytes.
#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "check.hpp"
#include "http/context.hpp"
#include "http/multipart.hpp"
#include "http/request_decode.hpp"
#include "http/request_parser.hpp"
#include "input.hpp"
#include "temp_folder.hpp"

namespace {

struct Limits {
  std::uint32_t header;
  std::uint64_t body;
};

struct Request {
  bool done = false;
  std::string method, target, body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::multimap<std::string, std::string> form;
  std::vector<std::string> files;
  bool operator==(const Request&) const = default;
};

// What the session does once the head is read: a multipart body goes to the multipart parser,
// any other to the string within the body limit.
bool ChooseBody(http::RequestParser& parser, std::unique_ptr<http::MultipartParser>& multipart, const Limits& limits) {
  auto content_type = parser.headers.find("Content-Type");
  auto boundary = content_type == parser.headers.end() ? std::nullopt : http::FormDataBoundary(content_type->second);
  if (boundary) {
    http::MultipartLimits mp;
    mp.memory = 256;
    mp.spool_dir = fuzz::TempFolder();
    multipart = std::make_unique<http::MultipartParser>(*boundary, mp);
    parser.BodyToMultipart(*multipart);
    return true;
  }
  if (auto length = parser.content_length(); length && *length > limits.body) return false;
  parser.BodyToString(limits.body);
  return true;
}

// Feeds the pieces; false when the reader fails or the request is refused.
bool Read(http::RequestParser& parser, std::unique_ptr<http::MultipartParser>& multipart,
          const std::vector<std::string_view>& pieces, const Limits& limits) {
  std::string buffer;
  bool body_chosen = false;
  parser.eager(false);
  for (auto piece : pieces) {
    buffer.append(piece);
    for (;;) {
      boost::beast::error_code ec;
      std::size_t used = parser.put(boost::asio::buffer(buffer), ec);
      buffer.erase(0, used);
      if (ec == boost::beast::http::error::need_more) break;
      if (ec) return false;
      if (parser.is_done()) return true;
      if (parser.is_header_done() && !body_chosen) {
        if (!ChooseBody(parser, multipart, limits)) return false;
        body_chosen = true;
        parser.eager(true);
      }
      if (used == 0) break;
    }
  }
  if (!parser.got_some()) return false;  // the stream ended before the request began
  boost::beast::error_code ec;
  parser.put_eof(ec);
  return !ec && parser.is_done();
}

Request ReadRequest(const std::vector<std::string_view>& pieces, const Limits& limits) {
  Request r;
  auto parser = std::make_unique<http::RequestParser>(limits.header);
  std::unique_ptr<http::MultipartParser> multipart;
  if (!Read(*parser, multipart, pieces, limits)) return r;
  r.done = true;
  http::Context ctx;
  ctx.method = parser->method;
  ctx.target = parser->target;
  ctx.headers = parser->headers;
  ctx.body = parser->body;
  if (multipart) {
    (void)multipart->Finish();
    ctx.form = multipart->TakeFields();
    ctx.files = multipart->TakeFiles();
  }
  r.method = ctx.method, r.target = ctx.target, r.body = ctx.body;
  for (const auto& [name, value] : ctx.headers) r.headers.emplace_back(name, value);
  for (const auto& f : ctx.files) r.files.push_back(f.read());
  if (!http::DecodeTarget(ctx)) {
    http::DecodeFields(ctx);
    FUZZ_CHECK(ctx.path.empty() || ctx.target.find('%') != std::string::npos ||
               ctx.target.find(ctx.path) != std::string::npos);
  }
  r.form = ctx.form;
  FUZZ_CHECK(!parser->method.empty());
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in = fuzz::AsText(data, size);
  unsigned seed = fuzz::TakeByte(in);
  unsigned char b = fuzz::TakeByte(in);
  Limits limits{64u + (b & 15) * 256u, (b >> 4) == 15 ? 64ull << 20 : (b >> 4) * 64ull};
  Request whole = ReadRequest({in}, limits);
  Request pieces = ReadRequest(fuzz::Pieces(in, seed, 1 + seed % 64), limits);
  FUZZ_CHECK(!whole.done || !pieces.done || whole == pieces);
  FUZZ_CHECK(fuzz::IsEmptyFolder(fuzz::TempFolder()));
  return 0;
}
