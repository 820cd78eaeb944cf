#pragma once
// Reads one request into the parts a Context takes: method, target, version and headers first;
// then the body, into a string, piece by piece into a multipart parser, or nowhere. Header values
// of any size up to the header limit are kept. The bytes a body holds in memory are kept within a
// reservation: past it, reading ends with an error that OutOfBodyMemory recognises.
//
// A body is framed by Content-Length or by the chunked coding alone. A request with both, an
// HTTP/1.0 request with any Transfer-Encoding, or one with a Transfer-Encoding that is not one
// final chunked, ends the reading with a framing error once
// its header is read (RFC 9112 sections 6.1 and 6.3): UnknownTransferCoding recognises the one of
// a list that ends in a single chunked but names other codings too (answered 501), every other
// one is Beast's bad_transfer_encoding (answered 400).
#include <boost/beast/core/string_type.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <cstdint>
#include <string>

#include "http/body_budget.hpp"
#include "http/context.hpp"
#include "http/multipart.hpp"

namespace http {

class RequestParser : public boost::beast::http::basic_parser<true> {
 public:
  explicit RequestParser(std::uint32_t header_limit);

  // Once the header is read: where the body goes. The limit covers chunked bodies; a
  // Content-Length above it is for the caller to refuse before reading.
  void BodyToString(std::uint64_t limit, BodyReservation& reservation);
  void BodyToMultipart(MultipartParser& multipart, std::uint64_t limit, BodyReservation& reservation);
  void DiscardBody(std::uint64_t limit);
  static bool OutOfBodyMemory(const boost::beast::error_code& ec);
  static bool UnknownTransferCoding(const boost::beast::error_code& ec);

  boost::beast::http::verb verb() const { return verb_; }
  unsigned version() const { return version_; }
  std::string method;
  std::string target;
  Headers headers;
  std::string body;

 private:
  void on_request_impl(boost::beast::http::verb method, boost::beast::string_view method_str,
                       boost::beast::string_view target, int version, boost::beast::error_code& ec) override;
  void on_response_impl(int, boost::beast::string_view, int, boost::beast::error_code&) override {}
  void on_field_impl(boost::beast::http::field, boost::beast::string_view name, boost::beast::string_view value,
                     boost::beast::error_code& ec) override;
  void on_header_impl(boost::beast::error_code& ec) override;
  void on_body_init_impl(const boost::optional<std::uint64_t>& content_length, boost::beast::error_code&) override;
  std::size_t on_body_impl(boost::beast::string_view bytes, boost::beast::error_code&) override;
  void on_chunk_header_impl(std::uint64_t, boost::beast::string_view, boost::beast::error_code&) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, boost::beast::string_view bytes, boost::beast::error_code&) override;
  void on_finish_impl(boost::beast::error_code&) override {}
  bool GrowBody(std::size_t size);

  boost::beast::http::verb verb_ = boost::beast::http::verb::unknown;
  unsigned version_ = 11;
  MultipartParser* multipart_ = nullptr;
  BodyReservation* reservation_ = nullptr;
  std::uint64_t limit_ = 0;  // of a string body
  bool discard_ = false;
  bool has_content_length_ = false;
  bool has_transfer_encoding_ = false;
  std::string transfer_codings_;  // the values of every Transfer-Encoding field, joined by ","
};

}  // namespace http
