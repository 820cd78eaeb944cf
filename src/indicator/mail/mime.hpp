#pragma once
// A MIME message of a plain-text body and file attachments, as the SMTP client submits it.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace indicator::mail {

struct Attachment {
  std::string file_name;  // UTF-8, the name the receiver sees
  std::string bytes;
};

struct Message {
  std::string from;
  std::vector<std::string> to;
  std::string subject;  // UTF-8
  std::string body;     // UTF-8 plain text
  std::vector<Attachment> attachments;
};

// Standard Base64 in lines of at most 76 characters, each ended by CRLF.
std::string Base64Lines(std::string_view bytes);
// An RFC 2047 encoded word for a header text holding anything but printable ASCII; the text
// itself otherwise.
std::string EncodeHeaderText(std::string_view text);
// The content type that a file name's extension gives.
std::string ContentTypeOf(std::string_view file_name);

// The whole message with CRLF line ends: From, To, Subject, Date (of `when`, local time),
// Message-Id, MIME-Version, then a multipart/mixed body of the text part and the attachments.
// `unique` makes the boundary and the Message-Id (random text of the caller's).
std::string Compose(const Message& message, std::chrono::system_clock::time_point when, std::string_view unique);

}  // namespace indicator::mail
