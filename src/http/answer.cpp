/*
 * Builds the message to send from a handler's Response. MakeAnswer takes over the status and the
 * headers, except those that must agree with the real body and connection, and MoveBody then sets
 * the length and moves or opens the body. When a file span cannot be opened, the half-built answer
 * is replaced by a bare 500 from MakeRefusal.
 */
#include "http/answer.hpp"

#include <algorithm>
#include <cctype>

#include "console/console.hpp"
#include "text/ascii.hpp"

namespace http {

namespace {

bool IsToken(std::string_view name) {
  static constexpr std::string_view kSeparators = "()<>@,;:\\\"/[]?={} \t";
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u > 32 && u < 127 && kSeparators.find(c) == std::string_view::npos;
  });
}

// A header value never breaks the header block: line breaks become blanks.
std::string FlattenValue(std::string value) {
  std::replace_if(
      value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
  return value;
}

// For these statuses MakeAnswer skips MoveBody, so they get neither a body nor a Content-Length.
bool HasNoBody(unsigned status) { return status / 100 == 1 || status == 204 || status == 304; }

// The length GET would send, and the body unless it is left out.
e::Status MoveBody(Response& response, Answer& answer, bool send_body) {
  std::uint64_t length = 0;
  if (auto* bytes = std::get_if<std::string>(&response.body)) {
    length = bytes->size();
    if (send_body && length > 0) answer.body() = std::move(*bytes);
  } else {
    const auto& span = std::get<FileSpan>(response.body);
    length = span.length;
    // A HEAD answer takes its length from the span alone, without opening the file.
    if (send_body && length > 0) {
      auto open = OpenFileSpan(span);
      if (!open) return open.error();
      answer.body() = std::move(*open);
    }
  }
  answer.content_length(length);
  return std::nullopt;
}

}  // namespace

Answer MakeAnswer(Response&& response, const AnswerFrame& frame) {
  Answer answer;
  answer.version(frame.version);
  // A status must have three digits; 0 or 1000, for example, is sent as 500.
  unsigned status = response.status >= 100 && response.status <= 999 ? static_cast<unsigned>(response.status) : 500;
  answer.result(status);
  bool keep_alive = frame.keep_alive;
  for (auto& [name, value] : response.headers) {
    // The length comes from the real body in MoveBody, so a handler's own value, such as the one
    // AnswerWithFile sets, is dropped.
    if (!IsToken(name) || text::IEquals(name, "Content-Length") || text::IEquals(name, "Transfer-Encoding")) continue;
    if (text::IEquals(name, "Connection")) {
      // A handler can turn keep-alive off but not on, since the request may not allow it.
      if (text::IEquals(value, "close")) keep_alive = false;
      continue;
    }
    // insert, unlike set, keeps several headers of one name, such as Set-Cookie.
    answer.insert(name, FlattenValue(std::move(value)));
  }
  if (!HasNoBody(status)) {
    if (auto failed = MoveBody(response, answer, !frame.head && !response.head_only)) {
      console::WriteStderr("http: " + failed->message);
      // The headers copied so far describe the body that failed, so the answer starts afresh.
      // MakeRefusal asks to close the connection; the next line puts the earlier choice back.
      answer = MakeRefusal(500, frame.version);
      answer.keep_alive(keep_alive);
      return answer;
    }
  }
  answer.keep_alive(keep_alive);
  return answer;
}

Answer MakeRefusal(unsigned status, unsigned version) {
  Answer answer;
  answer.version(version);
  answer.result(status);
  answer.content_length(0);
  answer.keep_alive(false);
  return answer;
}

}  // namespace http
