#include "http/session.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <variant>

#include "console/console.hpp"
#include "http/answer.hpp"
#include "http/multipart.hpp"
#include "http/request_decode.hpp"
#include "http/request_parser.hpp"
#include "text/ascii.hpp"

namespace http {

namespace {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace net = boost::asio;

constexpr std::size_t kDrainBuffer = 16 * 1024;
constexpr std::size_t kKeptBuffer = 64 * 1024;
// A read asks for as much as the buffer has room for: a long body is read in pieces this large.
constexpr std::size_t kBodyReadRoom = 64 * 1024;
constexpr std::chrono::seconds kLinger{3};       // how long a closing connection drains what the client still sends
constexpr std::size_t kInlineBody = 64 * 1024;   // larger bodies are decoded on a worker, whatever the route
constexpr std::size_t kDroppedBody = 64 * 1024;  // an unread body up to this is dropped and the connection kept
constexpr std::string_view kRetryAfter = "5";    // seconds, on the answers of requests the workers could not take
// How often the connection of a waiting request is looked at while bytes it sent wait unread.
constexpr std::chrono::milliseconds kLookAgain{100};

// Why a request that went to the workers was not run.
enum class Unserved { kQueueFull, kPastDeadline, kClientLeft };

// What a look at a waiting request's connection found, without taking any byte from it. The
// client's end of the connection (a FIN or a reset) shows even behind bytes it sent before.
enum class Stir { kNothing, kData, kGone };

Stir LookAtConnection(int fd) {
  pollfd look{fd, POLLIN | POLLRDHUP, 0};
  int n = ::poll(&look, 1, 0);
  if (n < 0) return Stir::kData;  // nothing known now: looked at again soon, as behind unread bytes
  if (look.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) return Stir::kGone;
  return look.revents & POLLIN ? Stir::kData : Stir::kNothing;
}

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
    console::WriteStderr("http: handler failed on " + ctx.method + ' ' + ctx.target + ": " + ex.what());
  } catch (...) {
    console::WriteStderr("http: handler failed on " + ctx.method + ' ' + ctx.target);
  }
  if (!ctx.written()) ctx.status_only(500);
}

template <class Stream>
class Session final : public Work, public std::enable_shared_from_this<Session<Stream>> {
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

 public:
  Session(Stream stream, const SessionEnv& env, std::string remote)
      : stream_(std::move(stream)), env_(env), remote_(std::move(remote)), reservation_(env.budget) {}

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

  // The request is admitted on its header alone: answered at once, or its body is read.
  void OnHeader(beast::error_code ec) {
    if (ec) return Fail(ec);
    arrived_ = std::chrono::steady_clock::now();
    frame_ = AnswerFrame{parser_->version(), parser_->keep_alive(), parser_->verb() == bhttp::verb::head};
    if (!TakeHeader()) return Write();
    if (parser_->is_done()) return Dispatch();
    if (admission_.run == Admission::Run::kNow) return AnswerBeforeBody();
    if (auto refusal = PrepareBody()) return Refuse(*refusal);
    if (ExpectsContinue()) return WriteContinue();
    ReadBody();
  }

  // The context from the header, its target decoded, and the admission; false, with the refusal
  // in answer_, when the request cannot go on.
  bool TakeHeader() {
    try {
      ctx_.emplace();
      ctx_->method = std::move(parser_->method);
      ctx_->target = std::move(parser_->target);
      ctx_->headers = std::move(parser_->headers);
      parser_->headers.clear();  // the trailer fields of a chunked body come here
      ctx_->remote_addr = remote_;
      ctx_->arrived = arrived_;
      ctx_->body_budget = &env_.budget;
      ctx_->document_limit = env_.options.document_limit;
      ctx_->result_limit = env_.options.result_limit;
      if (DecodeTarget(*ctx_)) {
        SetRefusal(400);
        return false;
      }
      admission_ = env_.admit ? env_.admit(*ctx_) : Admission{};
      return true;
    } catch (const std::exception& ex) {
      console::WriteStderr(std::string("http: request failed: ") + ex.what());
      SetRefusal(500);
    }
    return false;
  }

  bool ExpectsContinue() const {
    auto expect = ctx_->headers.find("Expect");
    return frame_.version >= 11 && expect != ctx_->headers.end() && text::IEquals(expect->second, "100-continue");
  }

  // Answered without its body: a small declared body is then read and dropped, and the connection
  // goes on; any other body is left unread and the connection closes after the answer.
  void AnswerBeforeBody() {
    auto length = parser_->content_length();
    bool drop_body = frame_.keep_alive && length && *length <= kDroppedBody && !ExpectsContinue();
    if (!drop_body) frame_.keep_alive = false;
    Serve();
    if (!drop_body || refused_) return Write();
    dropping_body_ = true;
    parser_->DiscardBody(kDroppedBody);
    ReadBody();
  }

  // Where the body goes, within the limits of its route and of the server's body memory; the
  // status of a refusal.
  std::optional<unsigned> PrepareBody() {
    auto boundary = FormDataBoundary(ctx_->header("Content-Type"));
    const auto& options = env_.options;
    std::uint64_t limit = options.body_limit;
    if (admission_.upload) limit = boundary ? options.upload_limit : std::min(limit, options.upload_limit);
    auto length = parser_->content_length();
    if (length && *length > limit) return 413;
    if (boundary) {
      MultipartLimits limits;
      limits.spool_dir = options.spool_dir;
      multipart_ = std::make_unique<MultipartParser>(*boundary, std::move(limits));
      parser_->BodyToMultipart(*multipart_, limit, reservation_);
    } else {
      if (length && !reservation_.Resize(*length)) return 503;
      parser_->BodyToString(limit, reservation_);
    }
    return std::nullopt;
  }

  void WriteContinue() {
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    net::async_write(stream_, net::buffer(kContinue.data(), kContinue.size()),
                     [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                       if (!ec) self->ReadBody();
                     });
  }

  void ReadBody() {
    auto length = parser_->content_length();
    if (buffer_.capacity() < kBodyReadRoom && (!length || *length > buffer_.capacity() - buffer_.size()))
      buffer_.reserve(kBodyReadRoom);
    bhttp::async_read(stream_, buffer_, *parser_,
                      [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->OnBody(ec); });
  }

  void OnBody(beast::error_code ec) {
    if (ec) return Fail(ec);
    if (dropping_body_) {  // the answer is ready already
      dropping_body_ = false;
      return Write();
    }
    if (multipart_) (void)multipart_->Finish();  // a malformed body leaves the form without its fields and files
    Dispatch();
  }

  // On the I/O thread, the request read: the handler runs here when the admission allows, else on
  // a worker.
  void Dispatch() {
    TakeBody();
    // The deadline counts from here: a body's own reading is bounded by the read time-out, and a
    // large upload over a slow link must not use up the time of its handler.
    arrived_ = ctx_->arrived = std::chrono::steady_clock::now();
    if (RunsHere()) {
      Serve();
      return Write();
    }
    HandToWorkers();
  }

  WorkerPool& Workers() const {
    return admission_.run == Admission::Run::kLongWait && env_.long_waits ? *env_.long_waits : env_.workers;
  }

  void HandToWorkers() {
    switch (Workers().Post(this->shared_from_this())) {
      case WorkerPool::Posted::kRunning:
      case WorkerPool::Posted::kClosed:
        return;
      case WorkerPool::Posted::kQueued:
        return WatchWhileQueued();
      case WorkerPool::Posted::kFull:
        Unserve(Unserved::kQueueFull);
        return Write();
    }
  }

  // On a worker: the handler runs, unless the request's time ran out while it waited; then the
  // answer is written on the I/O thread, or here when nothing watches the connection meanwhile.
  //
  // Who touches the socket when: the connection's I/O thread, but while its request is with a worker.
  // - Handed straight (Post gave it to an idle worker), the I/O thread holds no operation on the
  //   connection and does nothing more with it: the worker alone has the session, writes what the
  //   socket takes at once and starts the next read (WriteHere), or else hands it back (OnServed).
  // - Queued, the I/O thread watches it (the deadline, a wait for the socket to turn readable, a
  //   look by poll) but reads nothing, and ends the request itself only once Withdraw took it back
  //   from the pool, so that no worker runs it. The worker that takes queued work, from the queue or
  //   as a grown worker's first, is never flagged straight: it leaves the socket alone and hands the
  //   session back with OnServed, which ends the watch before the write.
  // Withdraw and the pool's taking of queued work, under the pool's lock, decide between the two.
  void Run() override {
    if (PastDeadline())
      Unserve(Unserved::kPastDeadline);
    else
      Serve();
    if (handed_straight() && WriteHere()) return;
    net::post(Tcp().get_executor(), [self = this->shared_from_this()] { self->OnServed(); });
  }

  // On the worker of a request it was handed straight (the I/O thread holds no operation on the
  // connection): what the socket takes at once of an answer in memory goes out here, and once it
  // is all out the next request's read starts here, which spares the I/O thread a wake-up. False
  // when the I/O thread is to write (the rest of) it.
  bool WriteHere() {
    if constexpr (kTls) {
      return false;
    } else {
      if (refused_ || !answer_.keep_alive() || std::holds_alternative<OpenSpan>(answer_.body())) return false;
      serializer_.emplace(answer_);
      beast::error_code ec;
      std::size_t sent = 0;
      serializer_->next(ec, [&](beast::error_code&, const auto& buffers) { sent = SendNow(buffers); });
      if (ec) {
        serializer_.reset();
        return false;
      }
      serializer_->consume(sent);
      if (!serializer_->is_done()) return false;
      serializer_.reset();
      OnWrite({});
      return true;
    }
  }

  // One non-blocking send of the buffers; the bytes it took (0 on any failure: the I/O thread's
  // write then meets it).
  template <class Buffers>
  std::size_t SendNow(const Buffers& buffers) {
    std::array<iovec, 16> pieces{};
    msghdr message{};
    for (const auto b : beast::buffers_range_ref(buffers)) {
      if (message.msg_iovlen == pieces.size()) break;
      pieces[message.msg_iovlen++] = iovec{const_cast<void*>(b.data()), b.size()};
    }
    message.msg_iov = pieces.data();
    ssize_t n;
    do n = ::sendmsg(Tcp().socket().native_handle(), &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }

  bool PastDeadline() const {
    auto limit = env_.options.request_timeout;
    return limit.count() > 0 && std::chrono::steady_clock::now() >= arrived_ + limit;
  }

  void OnServed() {
    StopWatching();
    Write();
  }

  // On the I/O thread while the request waits for a worker: its deadline, and its client leaving.
  // A watch's handlers that come late, after it ended, find another number in watch_ and do nothing.
  void WatchWhileQueued() {
    queued_ = true;
    ++watch_;
    if (env_.options.request_timeout.count() > 0) {
      if (!queue_timer_) queue_timer_.emplace(Tcp().get_executor());
      queue_timer_->expires_at(arrived_ + env_.options.request_timeout);
      queue_timer_->async_wait([self = this->shared_from_this(), watch = watch_](beast::error_code ec) {
        if (!ec && self->Watching(watch)) self->OnQueueDeadline();
      });
    }
    WatchClient();
  }

  bool Watching(std::uint64_t watch) const { return queued_ && watch == watch_; }

  void WatchClient() {
    Tcp().socket().async_wait(net::socket_base::wait_read,
                              [self = this->shared_from_this(), watch = watch_](beast::error_code ec) {
                                if (!ec && self->Watching(watch)) self->OnClientStirred();
                              });
  }

  void StopWatching() {
    if (!queued_) return;
    queued_ = false;
    if (queue_timer_) queue_timer_->cancel();
    if (look_timer_) look_timer_->cancel();
    beast::error_code ignored;
    Tcp().socket().cancel(ignored);
  }

  void OnQueueDeadline() {
    if (!Workers().Withdraw(*this)) return;  // a worker has it: it answers
    StopWatching();
    Unserve(Unserved::kPastDeadline);
    Write();
  }

  // Bytes that wait unread (a pipelined request, a TLS alert) keep the socket readable, so that a
  // wait for it would end at once again and again: the connection is looked at every kLookAgain
  // instead, until the client's end of it shows behind them.
  void OnClientStirred() {
    switch (LookAtConnection(Tcp().socket().native_handle())) {
      case Stir::kNothing:
        return WatchClient();
      case Stir::kData:
        return LookAgainSoon();
      case Stir::kGone:
        break;
    }
    if (!Workers().Withdraw(*this)) return;
    StopWatching();
    Unserve(Unserved::kClientLeft);
    beast::error_code ignored;
    Tcp().socket().close(ignored);
  }

  void LookAgainSoon() {
    if (!look_timer_) look_timer_.emplace(Tcp().get_executor());
    look_timer_->expires_after(kLookAgain);
    look_timer_->async_wait([self = this->shared_from_this(), watch = watch_](beast::error_code ec) {
      if (!ec && self->Watching(watch)) self->OnClientStirred();
    });
  }

  // A request that goes back without running: its line, and 503 unless its client left.
  void Unserve(Unserved why) {
    auto waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - arrived_).count();
    char took[32];
    std::snprintf(took, sizeof took, "%.3f s", waited);
    std::string line = "http: " + std::string(why == Unserved::kClientLeft ? "dropped" : "503") + ' ' + ctx_->method +
                       " \"" + ctx_->target + "\" from " + remote_ + " after " + took + ": ";
    switch (why) {
      case Unserved::kQueueFull:
        line += "the queue for workers is full";
        break;
      case Unserved::kPastDeadline:
        line += "its time ran out while it waited for a worker";
        break;
      case Unserved::kClientLeft:
        line += "its client left while it waited for a worker";
        break;
    }
    console::WriteStdout(line);
    if (why == Unserved::kClientLeft) return EndRequest();
    Response busy;
    busy.status = 503;
    busy.headers.emplace_back("Retry-After", kRetryAfter);
    answer_ = MakeAnswer(std::move(busy), frame_);
    EndRequest();
  }

  void TakeBody() {
    ctx_->body = std::move(parser_->body);
    ctx_->headers.merge(parser_->headers);
    if (multipart_) {
      ctx_->form = multipart_->TakeFields();
      ctx_->files = multipart_->TakeFiles();
    }
  }

  bool RunsHere() const {
    switch (admission_.run) {
      case Admission::Run::kNow:
        return true;
      case Admission::Run::kInline:
        return ctx_->body.size() <= kInlineBody;
      case Admission::Run::kWorker:
      case Admission::Run::kLongWait:
        return false;
    }
    return false;
  }

  // The handler runs, the answer is prepared, and the request's body and temporary files go before
  // the answer is written.
  void Serve() {
    try {
      DecodeFields(*ctx_);
      RunHandler(env_.handler, *ctx_);
      answer_ = MakeAnswer(std::move(ctx_->response), frame_);
    } catch (const std::exception& ex) {  // an answer that cannot be built, such as an oversized header
      console::WriteStderr(std::string("http: answer failed: ") + ex.what());
      SetRefusal(500);
    }
    EndRequest();
  }

  void EndRequest() {
    ctx_.reset();
    multipart_.reset();
    reservation_.Release();
  }

  void SetRefusal(unsigned status) {
    refused_ = true;
    answer_ = MakeRefusal(status, frame_.version);
    EndRequest();
  }

  void Write() {
    SetDeadline(env_.options.write_timeout);
    auto done = [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->OnWrite(ec); };
    if (serializer_)  // begun on the worker
      bhttp::async_write(stream_, *serializer_, std::move(done));
    else
      bhttp::async_write(stream_, answer_, std::move(done));
  }

  void OnWrite(beast::error_code ec) {
    serializer_.reset();
    if (ec) return;
    bool keep_alive = answer_.keep_alive() && !refused_;
    answer_ = {};
    if (!keep_alive) return CloseGracefully();
    ReadRequest();
  }

  void Fail(beast::error_code ec) {
    if (ec == bhttp::error::header_limit) return Refuse(431);
    if (ec == bhttp::error::body_limit) return Refuse(413);
    if (RequestParser::OutOfBodyMemory(ec)) return Refuse(503);
    if (RequestParser::UnknownTransferCoding(ec)) return Refuse(501);
    if (IsMalformedRequest(ec)) return Refuse(400);
    // a client gone, a deadline passed: the connection just ends
  }

  // Answers a request that is not read to its end; the connection closes afterwards.
  void Refuse(unsigned status) {
    refused_ = true;
    dropping_body_ = false;
    parser_.reset();
    EndRequest();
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
  Admission admission_;
  BodyReservation reservation_;  // the bytes of the request's body in memory
  AnswerFrame frame_;
  Answer answer_;
  // The writer of answer_, when a worker began writing it.
  std::optional<bhttp::response_serializer<AnswerBody>> serializer_;
  std::chrono::steady_clock::time_point arrived_;  // of the request being served
  std::optional<net::steady_timer> queue_timer_;   // the deadline of a request waiting for a worker
  std::optional<net::steady_timer> look_timer_;    // its connection's next look, while bytes wait unread
  bool queued_ = false;                            // it waits for a worker: watched (I/O thread only)
  std::uint64_t watch_ = 0;                        // the number of the last watch
  bool dropping_body_ = false;
  bool refused_ = false;
};

// The peer's address as text, an IPv4 client of a dual-stack listener in its own form.
std::string RemoteAddress(const net::ip::tcp::endpoint& peer) {
  auto address = peer.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
  return address.to_string();
}

}  // namespace

void StartPlainSession(net::ip::tcp::socket socket, const net::ip::tcp::endpoint& peer, const SessionEnv& env) {
  std::string remote = RemoteAddress(peer);
  std::make_shared<Session<beast::tcp_stream>>(beast::tcp_stream(std::move(socket)), env, std::move(remote))->Start();
}

void StartTlsSession(net::ip::tcp::socket socket, const net::ip::tcp::endpoint& peer, net::ssl::context& tls,
                     const SessionEnv& env) {
  std::string remote = RemoteAddress(peer);
  using TlsStream = beast::ssl_stream<beast::tcp_stream>;
  std::make_shared<Session<TlsStream>>(TlsStream(beast::tcp_stream(std::move(socket)), tls), env, std::move(remote))
      ->Start();
}

}  // namespace http
