#include "app/json_body.hpp"

#include <malloc.h>

#include "json/parse.hpp"

namespace app {
namespace {

// Text forms a handler may hold beside the document: the log line of the values, the bound
// values, and their clear copies.
constexpr std::uint64_t kTextForms = 3;
// After a document this large, freed memory goes back to the system.
constexpr std::uint64_t kTrimAfter = 8ull << 20;

std::uint64_t Estimate(const json::TextShape& shape) {
  return json::DocumentBytes(shape) + kTextForms * json::TextFormBytes(shape);
}

}  // namespace

JsonBody::~JsonBody() {
  if (!share_) return;
  value = nlohmann::json();
  if (share_->size() > kTrimAfter) malloc_trim(0);
  share_->Release();
}

std::optional<JsonBody> ReadJsonBodyOrRefuse(http::Context& c) {
  auto read = ReadJsonBody(c);
  if (read.refused) {
    c.status_only(static_cast<int>(read.refused));
    return std::nullopt;
  }
  return read;
}

std::uint64_t JsonBodyBytes(std::string_view text) { return Estimate(json::Scan(text)); }

JsonBody ReadJsonBody(const http::Context& c) {
  JsonBody body;
  json::TextShape shape = json::Scan(c.body);
  std::uint64_t bytes = Estimate(shape);
  if (bytes > c.document_limit) {
    body.refused = 413;
    body.value = nlohmann::json(nlohmann::json::value_t::discarded);
    return body;
  }
  if (c.body_budget) {
    body.share_ = std::make_unique<http::BodyReservation>(*c.body_budget);
    if (!body.share_->Resize(bytes)) {
      body.refused = 503;
      body.value = nlohmann::json(nlohmann::json::value_t::discarded);
      return body;
    }
  }
  body.value = json::ParseScanned(c.body, shape);
  return body;
}

}  // namespace app
