/*
 * Runs HTTP requests one at a time on a libcurl easy handle. Get and Post set the method, then
 * Perform sets the options common to both, runs the transfer and fills a Reply through the
 * callbacks. Options stay on the handle between calls, so Post takes its header list off again
 * before the list is freed.
 */
#include "curl/transfer.hpp"

#include <curl/curl.h>

#include <mutex>
#include <string_view>

namespace curl {
namespace {

struct Sink {
  std::string* body;
  std::size_t max;
};

// Stops the transfer (by taking less than given) once the reply passes its bound.
std::size_t Append(char* data, std::size_t size, std::size_t n, void* out) {
  auto* sink = static_cast<Sink*>(out);
  // A reply of exactly max bytes passes; one byte more makes libcurl end with a write error, so
  // Perform returns that error and no partial body.
  if (sink->body->size() + size * n > sink->max) return 0;
  sink->body->append(data, size * n);
  return size * n;
}

// Whether the last header line seen is the blank one that ends a header block: libcurl takes a
// connection closed inside the headers for a complete answer.
std::size_t NoteHeaderLine(char* data, std::size_t size, std::size_t n, void* out) {
  // A later header line sets the flag back, so after an interim block such as 100 Continue the
  // final block must end too.
  const std::string_view line(data, size * n);
  *static_cast<bool*>(out) = line == "\r\n" || line == "\n";
  return size * n;
}

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
};

}  // namespace

Handle::Handle() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  curl_ = curl_easy_init();
}

Handle::~Handle() {
  if (curl_) curl_easy_cleanup(curl_);
}

std::string Handle::Escape(const std::string& value) {
  char* out = curl_easy_escape(curl_, value.data(), static_cast<int>(value.size()));
  std::string s = out ? out : "";
  curl_free(out);
  return s;
}

e::Result<Reply> Handle::Get(const std::string& url, const Limits& limits) {
  curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
  return Perform(url, limits);
}

e::Result<Reply> Handle::Post(const std::string& url, const std::string& body, const std::string& content_type,
                              const Limits& limits, const std::vector<std::string>& extra_headers) {
  HeaderList headers;
  std::string type_line = "Content-Type: " + content_type;
  // An empty content_type leaves nothing after the colon, which tells libcurl to send no
  // Content-Type at all.
  headers.list = curl_slist_append(nullptr, type_line.c_str());
  for (const auto& line : extra_headers) {
    curl_slist* longer = curl_slist_append(headers.list, line.c_str());
    if (!longer) return e::Error{"cannot build the request headers"};
    headers.list = longer;
  }
  curl_easy_setopt(curl_, CURLOPT_POST, 1L);
  // libcurl keeps this pointer and makes no copy, so body must stay alive through Perform. The
  // explicit size lets it hold zero bytes.
  curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers.list);
  auto reply = Perform(url, limits);
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
  return reply;
}

e::Result<Reply> Handle::Perform(const std::string& url, const Limits& limits) {
  if (!curl_) return e::Error{"cannot create an HTTP client"};
  Reply reply;
  Sink sink{&reply.body, limits.max_reply};
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect.count()));
  // Zero would mean no limit to libcurl, so a bounded exchange needs at least one second here.
  curl_easy_setopt(curl_, CURLOPT_TIMEOUT, static_cast<long>(limits.total.count()));
  curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &sink);
  bool headers_ended = false;
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, NoteHeaderLine);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &headers_ended);
  CURLcode rc = curl_easy_perform(curl_);
  // headers_ended is a local, and the handle outlives it.
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, nullptr);
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, nullptr);
  if (rc != CURLE_OK) return e::Error{curl_easy_strerror(rc)};
  if (!headers_ended) return e::Error{"the connection closed inside the answer's headers"};
  // A status such as 404 or 500 is no error here: it comes back in the Reply for the caller to
  // check.
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &reply.status);
  return reply;
}

}  // namespace curl
