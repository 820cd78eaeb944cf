#include "http/request_parser.hpp"

namespace http {

RequestParser::RequestParser(std::uint32_t limit) {
  header_limit(limit);
  body_limit(boost::none);  // Content-Length is checked by the caller once the header is read
}

void RequestParser::BodyToString(std::uint64_t limit) { body_limit(limit); }

void RequestParser::BodyToMultipart(MultipartParser& multipart) {
  multipart_ = &multipart;
  body_limit(boost::none);
}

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

void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>& content_length, boost::beast::error_code&) {
  if (!multipart_ && content_length) body.reserve(static_cast<std::size_t>(*content_length));
}

std::size_t RequestParser::on_body_impl(boost::beast::string_view bytes, boost::beast::error_code&) {
  if (multipart_)
    multipart_->Feed(std::string_view(bytes.data(), bytes.size()));  // a malformed body is known at its end
  else
    body.append(bytes.data(), bytes.size());
  return bytes.size();
}

std::size_t RequestParser::on_chunk_body_impl(std::uint64_t, boost::beast::string_view bytes,
                                              boost::beast::error_code& ec) {
  return on_body_impl(bytes, ec);
}

}  // namespace http
