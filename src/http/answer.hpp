#pragma once
// Turning a handler's Response into the answer written on the wire.
#include <boost/beast/http/message.hpp>

#include "http/answer_body.hpp"
#include "http/context.hpp"

namespace http {

using Answer = boost::beast::http::response<AnswerBody>;

struct AnswerFrame {
  unsigned version = 11;   // of the request: 10 or 11
  bool keep_alive = true;  // what the request allows
  bool head = false;       // a HEAD request: headers as for GET, no body
};

// Status, the handler's headers, Content-Length and Connection; the body is moved, and a file
// span is opened here (a span that cannot be opened is answered 500).
Answer MakeAnswer(Response&& response, const AnswerFrame& frame);

// A bodiless answer that closes the connection (requests refused before any handler runs).
Answer MakeRefusal(unsigned status, unsigned version);

}  // namespace http
