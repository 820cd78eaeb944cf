/*
 * Performs one HTTP POST of a SOAP envelope and sorts the result into a reply body or an error.
 * Each call creates its own curl handle, so calls share no connection state here. The checks run
 * from configuration to transfer to HTTP status, and the first that fails decides the error.
 */
#include "erp/soap_post.hpp"

#include "console/console.hpp"
#include "erp/reply.hpp"

namespace erp {

curl::Limits DefaultLimits() { return {std::chrono::seconds(10), std::chrono::seconds(60), kMaxReplyBytes}; }

e::Result<std::string> SoapPost(const std::string& base, const std::string& path, const std::string& envelope,
                                const curl::Limits& limits) {
  if (base.empty()) return e::Error{"no ERP address configured"};
  curl::Handle curl;
  if (!curl.ok()) {
    console::WriteStdout("cannot create an HTTP client");
    return e::Error{"cannot create an HTTP client"};
  }
  // "Expect:" keeps libcurl from waiting for a 100 Continue before a long envelope.
  auto reply = curl.Post(base + path, envelope, "text/xml", limits, {"SOAPAction: application/soap+xml", "Expect:"});
  if (!reply) {
    console::WriteStdout(reply.error().message);
    return reply.error();
  }
  // An error status may come with an explanation in its body, so the body becomes the error text
  // where there is one.
  if (reply->status < 200 || reply->status > 299) {
    if (reply->body.empty()) return e::Error{"ERP answered HTTP " + std::to_string(reply->status)};
    return e::Error{reply->body};
  }
  // The body is a member of the result and would be copied without the explicit move.
  return std::move(reply->body);
}

}  // namespace erp
