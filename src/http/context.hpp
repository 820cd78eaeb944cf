#pragma once
// The request context handed to middleware and handlers: the request as read, the values that
// middleware stores for handlers, and the answer being written.
#include <any>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "file/handle.hpp"

namespace http {

// Header names compare without regard to case.
struct CaseLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};
using Headers = std::multimap<std::string, std::string, CaseLess>;

// One file part of a multipart form: small parts stay in memory, the rest is spooled to a
// temporary file that is removed when the request ends.
struct FormFile {
  std::string field;
  std::string filename;
  std::string content_type;
  std::uint64_t size = 0;
  std::string data;             // the content when kept in memory
  std::filesystem::path spool;  // the temporary file when spooled (data is then empty)
  bool spooled() const { return !spool.empty(); }
  // The whole content (reads the spool file when spooled).
  std::string read() const;
};

// The answer body: bytes, or a span of a file sent as it is.
struct FileSpan {
  std::filesystem::path path;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  // The file open for reading, when the handler has it; else it is opened by path.
  std::shared_ptr<const file::File> file = nullptr;
  // The whole file's bytes, when kept in memory: the span is sent from them.
  std::shared_ptr<const std::string> content = nullptr;
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::variant<std::string, FileSpan> body;
  bool head_only = false;  // a HEAD request: headers as for GET, no body
  // Kept alive as long as the answer is (a temporary file that a FileSpan body names).
  std::shared_ptr<void> keep_alive;
};

class BodyBudget;
class Context;
using Handler = std::function<void(Context&)>;
using HandlerChain = std::vector<Handler>;

class Context {
 public:
  // --- the request ---
  std::string method;                             // "GET", "POST", ...
  std::string target;                             // as sent: path and query, undecoded
  std::string path;                               // decoded path
  std::string raw_query;                          // the part after "?", undecoded
  std::multimap<std::string, std::string> query;  // decoded query parameters
  Headers headers;                                // request headers
  std::string body;                               // the body (empty for multipart)
  std::map<std::string, std::string> params;      // path parameters (":name", "*any")
  std::multimap<std::string, std::string> form;   // url-encoded or multipart form fields
  std::vector<FormFile> files;                    // multipart file parts
  std::string remote_addr;                        // peer address of the connection
  std::string full_path;                          // the registered route, "" when none matched
  std::chrono::steady_clock::time_point
      arrived;  // when it had been read whole (header and body): its deadline counts from here

  // --- the server's memory for request bodies, which a document parsed from the body shares ---
  BodyBudget* body_budget = nullptr;           // none where no server runs the handler
  std::uint64_t document_limit = 64ull << 20;  // one request's parsed document at most (estimated)
  std::uint64_t result_limit = 512ull << 20;   // what one request's database rows may hold (estimated)

  // The first value of a request header, "" when absent.
  const std::string& header(std::string_view name) const;
  // The first value of a query parameter or a form field.
  std::optional<std::string> query_value(const std::string& key) const;
  std::optional<std::string> form_value(const std::string& key) const;
  const FormFile* form_file(const std::string& field) const;
  // The path parameter, "" when absent.
  std::string param(const std::string& name) const;
  // X-Forwarded-For (first address), X-Real-Ip, or the peer address.
  std::string client_ip() const;

  // --- values stored by middleware for the handlers ---
  // The login name of a valid access token; none where no token check ran.
  std::optional<std::string> login_name;
  std::map<std::string, std::string> values;
  void set(const std::string& key, std::string value) { values[key] = std::move(value); }
  std::optional<std::string> get(const std::string& key) const;

  // --- what the route group's guard found when the header was read (see RouterGroup::Guard) ---
  std::any verdict;      // left by the guard for the group's middleware
  bool refused = false;  // a guard refused the request: its handler never runs

  // --- the chain ---
  // Runs the rest of the chain (middleware calls it to run what follows, then goes on).
  void next();
  // Stops the chain: nothing after the current handler runs.
  void abort() { index_ = kAborted; }
  bool aborted() const { return index_ >= kAborted; }
  void set_chain(const HandlerChain* chain) {
    chain_ = chain;
    index_ = -1;
  }

  // --- the answer ---
  Response response;
  bool written() const { return written_; }
  void set_header(std::string name, std::string value);
  // Writes bytes with a status and a content type. A second write appends its bytes to the
  // body and leaves the first status and headers in place.
  void write(int status, std::string_view content_type, std::string_view bytes);
  void json(int status, std::string_view json_text) { write(status, kJsonType, json_text); }
  // The same, taking the text as the body when it is the first write.
  void json(int status, std::string&& json_text);
  void json(int status, const char* json_text) { json(status, std::string_view(json_text)); }
  void text(int status, std::string_view s) { write(status, "text/plain; charset=utf-8", s); }
  // Sends a span of a file (headers such as Content-Type are the caller's).
  void file(int status, FileSpan span);
  // Only a status, with an empty body.
  void status_only(int status);

 private:
  static constexpr long kAborted = 1L << 40;
  static constexpr std::string_view kJsonType = "application/json; charset=utf-8";
  const HandlerChain* chain_ = nullptr;
  long index_ = -1;
  bool written_ = false;
};

}  // namespace http
