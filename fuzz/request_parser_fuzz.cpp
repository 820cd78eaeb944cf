// The request head and body reader, fed bytes as reads from a socket give them, then the decoding
// of the request as the session does it. The same bytes read whole must give the same request.
// Input: the piece-size seed byte, the limits byte (low half: header, high half: body), the body
// byte (bit 0: the body is dropped, the rest: the server's body memory), the bytes.
#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "check.hpp"
#include "http/body_budget.hpp"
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
  std::uint64_t budget;  // of the server's body memory
  bool discard;          // answered on its header: the body is read and dropped
};

struct Request {
  bool done = false;
  std::string method, target, body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::multimap<std::string, std::string> form;
  std::vector<std::string> files;
  bool operator==(const Request&) const = default;
};

// What the session does once the head is read: a body answered without is dropped; a multipart
// body goes to the multipart parser, any other to the string, a declared length reserved first.
bool ChooseBody(http::RequestParser& parser, std::unique_ptr<http::MultipartParser>& multipart,
                http::BodyReservation& reservation, const Limits& limits) {
  if (limits.discard) {
    parser.DiscardBody(limits.body);
    return true;
  }
  auto content_type = parser.headers.find("Content-Type");
  auto boundary = content_type == parser.headers.end() ? std::nullopt : http::FormDataBoundary(content_type->second);
  auto length = parser.content_length();
  if (length && *length > limits.body) return false;
  if (boundary) {
    http::MultipartLimits mp;
    mp.memory = 256;
    mp.spool_dir = fuzz::TempFolder();
    multipart = std::make_unique<http::MultipartParser>(*boundary, mp);
    parser.BodyToMultipart(*multipart, limits.body, reservation);
    return true;
  }
  if (length && !reservation.Resize(*length)) return false;
  parser.BodyToString(limits.body, reservation);
  return true;
}

// Feeds the pieces; false when the reader fails or the request is refused.
bool Read(http::RequestParser& parser, std::unique_ptr<http::MultipartParser>& multipart,
          http::BodyReservation& reservation, const std::vector<std::string_view>& pieces, const Limits& limits) {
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
        if (!ChooseBody(parser, multipart, reservation, limits)) return false;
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
  http::BodyBudget budget(limits.budget);
  {
    http::BodyReservation reservation(budget);
    std::unique_ptr<http::MultipartParser> multipart;
    auto parser = std::make_unique<http::RequestParser>(limits.header);
    bool done = Read(*parser, multipart, reservation, pieces, limits);
    // The body's bytes in memory stay within the reservation (a short string holds its own few).
    FUZZ_CHECK(parser->body.size() <= std::max<std::size_t>(reservation.size(), std::string().capacity()));
    FUZZ_CHECK(reservation.size() <= limits.budget && budget.used() == reservation.size());
    if (multipart && done) FUZZ_CHECK(multipart->memory_used() <= reservation.size());
    if (done) {
      r.done = true;
      http::Context ctx;
      ctx.method = parser->method;
      ctx.target = parser->target;
      ctx.headers = parser->headers;
      ctx.body = parser->body;
      if (limits.discard) FUZZ_CHECK(ctx.body.empty());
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
    }
  }
  FUZZ_CHECK(budget.used() == 0);  // every reserved byte is given back
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in = fuzz::AsText(data, size);
  unsigned seed = fuzz::TakeByte(in);
  unsigned char b = fuzz::TakeByte(in), c = fuzz::TakeByte(in);
  Limits limits{64u + (b & 15) * 256u, (b >> 4) == 15 ? 64ull << 20 : (b >> 4) * 64ull,
                (c >> 1) == 127 ? 64ull << 20 : (c >> 1) * 16ull, (c & 1) != 0};
  Request whole = ReadRequest({in}, limits);
  Request pieces = ReadRequest(fuzz::Pieces(in, seed, 1 + seed % 64), limits);
  FUZZ_CHECK(!whole.done || !pieces.done || whole == pieces);
  FUZZ_CHECK(fuzz::IsEmptyFolder(fuzz::TempFolder()));
  return 0;
}
