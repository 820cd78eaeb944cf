#pragma once
// The body of an answer on the wire: bytes in memory, a span of an open file read piece by
// piece, or nothing (HEAD and answers without content). Content-Length is set by the caller.
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "e/result.hpp"
#include "file/handle.hpp"
#include "http/context.hpp"

namespace http {

struct OpenSpan {
  std::shared_ptr<const file::File> file;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::shared_ptr<const std::string> content;  // the file's bytes, read already: no file then
};

// Opens the file of a span and checks that it holds the whole span; a span that comes with its file
// open, or with its bytes, takes that, as the handler found it.
e::Result<OpenSpan> OpenFileSpan(const FileSpan& span);

struct AnswerBody {
  using value_type = std::variant<std::monostate, std::string, OpenSpan>;

  class writer {
   public:
    using const_buffers_type = boost::asio::const_buffer;

    template <bool IsRequest, class Fields>
    writer(const boost::beast::http::header<IsRequest, Fields>&, value_type& body) : body_(body) {}

    void init(boost::beast::error_code& ec);
    boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec);

   private:
    value_type& body_;
    std::uint64_t offset_ = 0;  // file spans: the next byte to read and how many are left
    std::uint64_t remaining_ = 0;
    std::unique_ptr<char[]> buffer_;
    std::size_t buffer_size_ = 0;
  };
};

}  // namespace http
