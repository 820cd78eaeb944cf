#pragma once
// A request body parsed as JSON within the server's memory for bodies: the document's size is
// estimated from a scan of the text and taken from the same budget as the body before the
// document is built, and given back when the document goes.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

#include "http/body_budget.hpp"
#include "http/context.hpp"

namespace app {

class JsonBody {
 public:
  JsonBody(JsonBody&&) = default;
  JsonBody& operator=(JsonBody&&) = delete;
  // Frees the document before its share goes back; after a large one, gives freed memory back
  // to the system.
  ~JsonBody();

  nlohmann::json value;  // discarded when the body is not JSON, nests too deeply or was refused
  // 0 when the body was read; else the status that answers the request: 413 when the document
  // would pass the request's limit, 503 when the server's body memory cannot hold it now.
  unsigned refused = 0;
  std::uint64_t held() const { return share_ ? share_->size() : 0; }

 private:
  friend JsonBody ReadJsonBody(const http::Context& c);

  // The body as ReadJsonBody reads it; none when it was refused, the request then answered with
  // the refusal's status alone.
  std::optional<JsonBody> ReadJsonBodyOrRefuse(http::Context& c);
  // NOLINTNEXTLINE(bugprone-exception-escape): the throw it sees is inside nlohmann::json's noexcept members
  JsonBody() = default;
  std::unique_ptr<http::BodyReservation> share_;
};

// The document of c.body, its estimate (document and the text forms a handler makes of it)
// taken from c.body_budget and checked against c.document_limit. A handler answers a refused
// body with its status and nothing else.
JsonBody ReadJsonBody(const http::Context& c);

// The body as ReadJsonBody reads it; none when it was refused, the request then answered with
// the refusal's status alone.
std::optional<JsonBody> ReadJsonBodyOrRefuse(http::Context& c);

// The estimate that ReadJsonBody takes for a text.
std::uint64_t JsonBodyBytes(std::string_view text);

}  // namespace app
