/*
 * Opens file spans and feeds answer bodies to Beast's serializer. OpenFileSpan settles where a
 * span's bytes come from; the serializer then calls init once and get until no more follows. Bytes
 * in memory go out as one buffer, while a file is read in chunks of at most 64 KiB, with offset_
 * moving forward as remaining_ shrinks.
 */
#include "http/answer_body.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace http {

namespace {
constexpr std::size_t kFileChunk = 64 * 1024;
}

e::Result<OpenSpan> OpenFileSpan(const FileSpan& span) {
  if (span.content) {
    // Subtracting avoids the overflow that offset + length could have. With 100 bytes and offset
    // 40, a length of 60 passes and 61 fails.
    if (span.offset > span.content->size() || span.length > span.content->size() - span.offset)
      return e::Error{"file " + span.path.string() + " is shorter than the span to send"};
    return OpenSpan{nullptr, span.offset, span.length, span.content};
  }
  // The size of a file handed over open is not checked here; if it ends too early, get reports the
  // error.
  if (span.file) return OpenSpan{span.file, span.offset, span.length, nullptr};
  auto file = std::make_shared<const file::File>(::open(span.path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file->is_open()) return e::Error{"open " + span.path.string() + ": " + std::strerror(errno)};
  struct stat st {};
  if (::fstat(file->fd(), &st) != 0) return e::Error{"stat " + span.path.string() + ": " + std::strerror(errno)};
  auto size = static_cast<std::uint64_t>(st.st_size);
  if (span.offset > size || span.length > size - span.offset)
    return e::Error{"file " + span.path.string() + " is shorter than the span to send"};
  return OpenSpan{std::move(file), span.offset, span.length, nullptr};
}

void AnswerBody::writer::init(boost::beast::error_code& ec) {
  ec = {};
  if (auto* span = std::get_if<OpenSpan>(&body_)) {
    offset_ = span->offset;
    remaining_ = span->length;
    if (span->content) return;
    // A short span gets a buffer of just its own size, and an empty one gets none.
    buffer_size_ = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, kFileChunk));
    if (buffer_size_ > 0) buffer_ = std::make_unique<char[]>(buffer_size_);
  }
}

boost::optional<std::pair<AnswerBody::writer::const_buffers_type, bool>> AnswerBody::writer::get(
    boost::beast::error_code& ec) {
  ec = {};
  if (auto* bytes = std::get_if<std::string>(&body_))
    return {{const_buffers_type(bytes->data(), bytes->size()), false}};
  auto* span = std::get_if<OpenSpan>(&body_);
  if (!span || remaining_ == 0) return boost::none;
  if (span->content) {
    remaining_ = 0;
    return {{const_buffers_type(span->content->data() + offset_, static_cast<std::size_t>(span->length)), false}};
  }
  auto want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, buffer_size_));
  ssize_t n;
  do {
    // pread leaves the descriptor's own position alone, so answers sharing one open file do not
    // disturb each other.
    n = ::pread(span->file->fd(), buffer_.get(), want, static_cast<off_t>(offset_));
  } while (n < 0 && errno == EINTR);
  // The answer's length is fixed before the body is read, so a file that ends early is an error,
  // not a shorter body.
  if (n <= 0) {
    ec = n == 0 ? boost::beast::error_code(std::make_error_code(std::errc::io_error))
                : boost::beast::error_code(errno, boost::system::system_category());
    return boost::none;
  }
  offset_ += static_cast<std::uint64_t>(n);
  remaining_ -= static_cast<std::uint64_t>(n);
  // A read may give less than asked, so the count left decides whether more follows. The next get
  // overwrites this buffer.
  return {{const_buffers_type(buffer_.get(), static_cast<std::size_t>(n)), remaining_ > 0}};
}

}  // namespace http
