#include "http/request_parser.hpp"

#include <algorithm>
#include <boost/beast/http/error.hpp>
#include <boost/system/errc.hpp>

#include "text/ascii.hpp"

namespace http {

namespace {

boost::beast::error_code OutOfMemory() {
  return boost::system::errc::make_error_code(boost::system::errc::not_enough_memory);
}

boost::beast::error_code UnknownCoding() {
  return boost::system::errc::make_error_code(boost::system::errc::not_supported);
}

enum class Framing { kChunked, kUnknownCoding, kBad };

// The codings of a Transfer-Encoding list, empty elements left out: chunked alone frames the body;
// other codings before one final chunked are codings this server does not decode; anything else
// (no chunked, chunked not last or twice, no coding at all) leaves the length unknown.
Framing ReadTransferCodings(std::string_view list) {
  std::size_t codings = 0, chunked = 0;
  bool last_chunked = false;
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    std::string_view coding = text::TrimBlanks(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (coding.empty()) continue;
    ++codings;
    last_chunked = text::IEquals(coding, "chunked");
    if (last_chunked) ++chunked;
  }
  if (!last_chunked || chunked != 1) return Framing::kBad;
  return codings == 1 ? Framing::kChunked : Framing::kUnknownCoding;
}

}  // namespace

RequestParser::RequestParser(std::uint32_t limit) {
  header_limit(limit);
  body_limit(boost::none);  // Content-Length is checked by the caller once the header is read
}

void RequestParser::BodyToString(std::uint64_t limit, BodyReservation& reservation) {
  body_limit(limit);
  limit_ = limit;
  reservation_ = &reservation;
}

void RequestParser::BodyToMultipart(MultipartParser& multipart, std::uint64_t limit, BodyReservation& reservation) {
  multipart_ = &multipart;
  body_limit(limit);
  reservation_ = &reservation;
}

void RequestParser::DiscardBody(std::uint64_t limit) {
  discard_ = true;
  body_limit(limit);
}

bool RequestParser::OutOfBodyMemory(const boost::beast::error_code& ec) { return ec == OutOfMemory(); }

bool RequestParser::UnknownTransferCoding(const boost::beast::error_code& ec) { return ec == UnknownCoding(); }

void RequestParser::on_request_impl(boost::beast::http::verb verb, boost::beast::string_view method_str,
                                    boost::beast::string_view target_str, int version, boost::beast::error_code&) {
  verb_ = verb;
  version_ = static_cast<unsigned>(version);
  method.assign(method_str.data(), method_str.size());
  target.assign(target_str.data(), target_str.size());
}

void RequestParser::on_field_impl(boost::beast::http::field field, boost::beast::string_view name,
                                  boost::beast::string_view value, boost::beast::error_code&) {
  if (field == boost::beast::http::field::content_length) has_content_length_ = true;
  if (field == boost::beast::http::field::transfer_encoding) {
    if (has_transfer_encoding_) transfer_codings_ += ',';
    transfer_codings_.append(value.data(), value.size());
    has_transfer_encoding_ = true;
  }
  headers.emplace(std::string(name.data(), name.size()), std::string(value.data(), value.size()));
}

// Beast takes a Transfer-Encoding whose last coding is not chunked as no coding at all, so the
// whole list is judged here.
void RequestParser::on_header_impl(boost::beast::error_code& ec) {
  if (!has_transfer_encoding_) return;
  // HTTP/1.0 has no chunked coding: the framing is faulty (RFC 9112 section 6.1).
  Framing framing = has_content_length_ || version_ < 11 ? Framing::kBad : ReadTransferCodings(transfer_codings_);
  if (framing == Framing::kBad) ec = boost::beast::http::error::bad_transfer_encoding;
  if (framing == Framing::kUnknownCoding) ec = UnknownCoding();
}

// The string of a declared length is made once; its bytes were reserved when the header was read.
void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>& content_length, boost::beast::error_code&) {
  if (!multipart_ && !discard_ && content_length) body.reserve(static_cast<std::size_t>(*content_length));
}

std::size_t RequestParser::on_body_impl(boost::beast::string_view bytes, boost::beast::error_code& ec) {
  if (discard_) return bytes.size();
  if (multipart_) {
    (void)multipart_->Feed(std::string_view(bytes.data(), bytes.size()));  // a malformed body is known at its end
    if (reservation_ && !reservation_->Resize(multipart_->memory_used())) ec = OutOfMemory();
    return bytes.size();
  }
  std::size_t size = body.size() + bytes.size();
  if (size > body.capacity() && !GrowBody(size)) {
    ec = OutOfMemory();
    return 0;
  }
  body.append(bytes.data(), bytes.size());
  return bytes.size();
}

// Room for `size` bytes of a body of unknown length, held in the reservation: twice the room so
// far where the limit and the budget allow, else just enough.
bool RequestParser::GrowBody(std::size_t size) {
  std::size_t room = std::max(size, 2 * body.capacity());
  if (room > limit_) room = std::max<std::size_t>(size, limit_);
  if (reservation_ && room > reservation_->size() && !reservation_->Resize(room)) {
    room = size;
    if (room > reservation_->size() && !reservation_->Resize(room)) return false;
  }
  // A fresh string takes the room asked for (growing one in place may double its capacity past
  // what the reservation holds).
  std::string grown;
  grown.reserve(room);
  grown.append(body);
  body.swap(grown);
  if (reservation_ && body.capacity() > reservation_->size()) return reservation_->Resize(body.capacity());
  return true;
}

std::size_t RequestParser::on_chunk_body_impl(std::uint64_t, boost::beast::string_view bytes,
                                              boost::beast::error_code& ec) {
  return on_body_impl(bytes, ec);
}

}  // namespace http
