#include "http/request_parser.hpp"

#include <algorithm>
#include <boost/system/errc.hpp>

namespace http {

namespace {

boost::beast::error_code OutOfMemory() {
  return boost::system::errc::make_error_code(boost::system::errc::not_enough_memory);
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

void RequestParser::on_request_impl(boost::beast::http::verb verb, boost::beast::string_view method_str,
                                    boost::beast::string_view target_str, int version, boost::beast::error_code&) {
  verb_ = verb;
  version_ = static_cast<unsigned>(version);
  method.assign(method_str.data(), method_str.size());
  target.assign(target_str.data(), target_str.size());
}

void RequestParser::on_field_impl(boost::beast::http::field, boost::beast::string_view name,
                                  boost::beast::string_view value, boost::beast::error_code&) {
  headers.emplace(std::string(name.data(), name.size()), std::string(value.data(), value.size()));
}

// The string of a declared length is made once; its bytes were reserved when the header was read.
void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>& content_length, boost::beast::error_code&) {
  if (!multipart_ && !discard_ && content_length) body.reserve(static_cast<std::size_t>(*content_length));
}

std::size_t RequestParser::on_body_impl(boost::beast::string_view bytes, boost::beast::error_code& ec) {
  if (discard_) return bytes.size();
  if (multipart_) {
    multipart_->Feed(std::string_view(bytes.data(), bytes.size()));  // a malformed body is known at its end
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
