#include "http/session.hpp"

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <iostream>
#include <memory>
#include <optional>

#include "http/answer.hpp"
#include "http/ascii.hpp"
#include "http/multipart.hpp"
#include "http/request_decode.hpp"
#include "http/request_parser.hpp"

namespace http {

namespace {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace net = boost::asio;

constexpr std::size_t kDrainBuffer = 16 * 1024;
constexpr std::size_t kKeptBuffer = 64 * 1024;
constexpr std::chrono::seconds kLinger{3};      // how long a closing connection drains what the client still sends
constexpr std::size_t kInlineBody = 64 * 1024;  // larger bodies are decoded on a worker, whatever the route

bool IsMalformedRequest(const beast::error_code& ec) {
  static const auto& http_errors = bhttp::make_error_code(bhttp::error::end_of_stream).category();
  return ec.category() == http_errors && ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message;
}

// Runs the handler; an exception escaping it is answered 500 with an empty body unless the
// handler had already written its answer.
void RunHandler(const Handler& handler, Context& ctx) {
  try {
    handler(ctx);
    return;
  } catch (const std::exception& ex) {
    std::cerr << "http: handler failed on " << ctx.method << ' ' << ctx.target << ": " << ex.what() << '\n';
  } catch (...) {
    std::cerr << "http: handler failed on " << ctx.method << ' ' << ctx.target << '\n';
  }
  if (!ctx.written()) ctx.status_only(500);
}

template <class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>> {
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

 public:
  Session(Stream stream, const SessionEnv& env, std::string remote)
      : stream_(std::move(stream)), env_(env), remote_(std::move(remote)) {}

  void Start() {
    if constexpr (kTls) {
      SetDeadline(env_.options.read_timeout);
      stream_.async_handshake(net::ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
        if (!ec) self->ReadRequest();
      });
    } else {
      ReadRequest();
    }
  }

 private:
  beast::tcp_stream& Tcp() { return beast::get_lowest_layer(stream_); }

  void SetDeadline(std::chrono::seconds limit) {
    if (limit.count() > 0)
      Tcp().expires_after(limit);
    else
      Tcp().expires_never();
  }

  // The read deadline covers the whole request, from waiting for its first byte to its last.
  void ReadRequest() {
    if (buffer_.size() == 0 && buffer_.capacity() > kKeptBuffer) buffer_.shrink_to_fit();
    parser_.emplace(env_.options.header_limit);
    SetDeadline(env_.options.read_timeout);
    bhttp::async_read_header(
        stream_, buffer_, *parser_,
        [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    if (ec) return Fail(ec);
    if (parser_->is_done()) return Dispatch();
    auto content_type = parser_->headers.find("Content-Type");
    auto boundary = content_type == parser_->headers.end() ? std::nullopt : FormDataBoundary(content_type->second);
    if (boundary) {
      multipart_ = std::make_unique<MultipartParser>(*boundary);
      parser_->BodyToMultipart(*multipart_);
    } else if (auto length = parser_->content_length(); length && *length > env_.options.body_limit) {
      return Refuse(413);
    } else {
      parser_->BodyToString(env_.options.body_limit);
    }
    auto expect = parser_->headers.find("Expect");
    if (parser_->version() >= 11 && expect != parser_->headers.end() && IEquals(expect->second, "100-continue"))
      return WriteContinue();
    ReadBody();
  }

  void WriteContinue() {
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    net::async_write(stream_, net::buffer(kContinue.data(), kContinue.size()),
                     [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                       if (!ec) self->ReadBody();
                     });
  }

  void ReadBody() {
    bhttp::async_read(stream_, buffer_, *parser_,
                      [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->OnBody(ec); });
  }

  void OnBody(beast::error_code ec) {
    if (ec) return Fail(ec);
    if (multipart_) multipart_->Finish();  // a malformed body leaves the form without its fields and files
    Dispatch();
  }

  // On the I/O thread: the context is taken from the parser and its target decoded; the handler
  // then runs here when the inline test allows, else on a worker.
  void Dispatch() {
    if (!Prepare()) return Write();
    if (env_.runs_inline && RunsInline()) {
      Serve();
      return Write();
    }
    net::post(env_.workers, [self = this->shared_from_this()] {
      self->Serve();
      net::post(self->Tcp().get_executor(), [self] { self->Write(); });
    });
  }

  // False, with the refusal in answer_, when the request cannot reach the handler.
  bool Prepare() {
    frame_ = AnswerFrame{parser_->version(), parser_->keep_alive(), parser_->verb() == bhttp::verb::head};
    try {
      ctx_.emplace();
      ctx_->method = std::move(parser_->method);
      ctx_->target = std::move(parser_->target);
      ctx_->headers = std::move(parser_->headers);
      ctx_->body = std::move(parser_->body);
      ctx_->remote_addr = remote_;
      if (multipart_) {
        ctx_->form = multipart_->TakeFields();
        ctx_->files = multipart_->TakeFiles();
      }
      if (!DecodeTarget(*ctx_)) return true;
      SetRefusal(400);
    } catch (const std::exception& ex) {
      std::cerr << "http: request failed: " << ex.what() << '\n';
      SetRefusal(500);
    }
    return false;
  }

  bool RunsInline() {
    if (ctx_->body.size() > kInlineBody) return false;
    try {
      return env_.runs_inline(*ctx_);
    } catch (const std::exception& ex) {
      std::cerr << "http: inline test failed: " << ex.what() << '\n';
      return false;
    }
  }

  // The handler runs, the answer is prepared, and the request's temporary files go before the
  // answer is written.
  void Serve() {
    try {
      DecodeFields(*ctx_);
      RunHandler(env_.handler, *ctx_);
      answer_ = MakeAnswer(std::move(ctx_->response), frame_);
    } catch (const std::exception& ex) {  // an answer that cannot be built, such as an oversized header
      std::cerr << "http: answer failed: " << ex.what() << '\n';
      SetRefusal(500);
    }
    ctx_.reset();
    multipart_.reset();
    parser_.reset();
  }

  void SetRefusal(unsigned status) {
    refused_ = true;
    answer_ = MakeRefusal(status, frame_.version);
    ctx_.reset();
    multipart_.reset();
    parser_.reset();
  }

  void Write() {
    SetDeadline(env_.options.write_timeout);
    bhttp::async_write(stream_, answer_,
                       [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->OnWrite(ec); });
  }

  void OnWrite(beast::error_code ec) {
    if (ec) return;
    bool keep_alive = answer_.keep_alive() && !refused_;
    answer_ = {};
    if (!keep_alive) return CloseGracefully();
    ReadRequest();
  }

  void Fail(beast::error_code ec) {
    if (ec == bhttp::error::header_limit) return Refuse(431);
    if (ec == bhttp::error::body_limit) return Refuse(413);
    if (IsMalformedRequest(ec)) return Refuse(400);
    // a client gone, a deadline passed: the connection just ends
  }

  // Answers a request that is not read to its end; the connection closes afterwards.
  void Refuse(unsigned status) {
    refused_ = true;
    parser_.reset();
    multipart_.reset();
    answer_ = MakeRefusal(status, 11);
    Write();
  }

  // Ends the connection without losing the answer: the client is told and what it still sends
  // is read and dropped for a while, so that the answer is not cut by a reset.
  void CloseGracefully() {
    Tcp().expires_after(kLinger);
    if constexpr (kTls) {
      stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {});
    } else {
      beast::error_code ignored;
      Tcp().socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
      drain_ = std::make_unique<char[]>(kDrainBuffer);
      Drain();
    }
  }

  void Drain() {
    stream_.async_read_some(net::buffer(drain_.get(), kDrainBuffer),
                            [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                              if (!ec) self->Drain();
                            });
  }

  Stream stream_;
  const SessionEnv& env_;
  std::string remote_;
  beast::flat_buffer buffer_;

  std::optional<RequestParser> parser_;
  std::unique_ptr<MultipartParser> multipart_;
  std::unique_ptr<char[]> drain_;
  std::optional<Context> ctx_;
  AnswerFrame frame_;
  Answer answer_;
  bool refused_ = false;
};

std::string RemoteAddress(const net::ip::tcp::socket& socket) {
  beast::error_code ec;
  auto endpoint = socket.remote_endpoint(ec);
  if (ec) return std::string();
  auto address = endpoint.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
  return address.to_string();
}

}  // namespace

void StartPlainSession(net::ip::tcp::socket socket, const SessionEnv& env) {
  std::string remote = RemoteAddress(socket);
  std::make_shared<Session<beast::tcp_stream>>(beast::tcp_stream(std::move(socket)), env, std::move(remote))->Start();
}

void StartTlsSession(net::ip::tcp::socket socket, net::ssl::context& tls, const SessionEnv& env) {
  std::string remote = RemoteAddress(socket);
  using TlsStream = beast::ssl_stream<beast::tcp_stream>;
  std::make_shared<Session<TlsStream>>(TlsStream(beast::tcp_stream(std::move(socket)), tls), env, std::move(remote))
      ->Start();
}

}  // namespace http
