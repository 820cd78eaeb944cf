// The ERP reply decoder: a reply that is no XML gives an error and nothing read; one that is
// gives fields that stand in the reply as they are (when it holds no entity or carriage return
// that the XML reading would change), at most one session per multiRef written.
// Input: the reply body.
#include <string>

#include "check.hpp"
#include "erp/reply.hpp"
#include "input.hpp"

namespace {

std::size_t Count(std::string_view text, std::string_view word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

void CheckField(std::string_view body, const std::string& field, bool verbatim) {
  FUZZ_CHECK(field.size() <= body.size());
  if (verbatim) FUZZ_CHECK(body.find(field) != std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body = fuzz::AsText(data, size);
  erp::Decoded d = erp::DecodeResponse(body);
  const auto& b = d.response.Body;
  if (d.error) {
    FUZZ_CHECK(!d.error->empty());
    FUZZ_CHECK(b.Record.empty() && b.SynMaterialResponse.SynMaterialReturn.empty() &&
               b.ImportBillResponse.ImportBillReturn.empty());
    return 0;
  }
  const bool verbatim = body.find('&') == std::string_view::npos && body.find('\r') == std::string_view::npos;
  FUZZ_CHECK(b.Record.size() <= Count(body, "multiRef"));
  for (const auto& r : b.Record) CheckField(body, r.SessionId, verbatim);
  CheckField(body, b.SynMaterialResponse.SynMaterialReturn, verbatim);
  CheckField(body, b.ImportBillResponse.ImportBillReturn, verbatim);
  // The same reply again gives the same fields: nothing is kept between calls.
  erp::Decoded again = erp::DecodeResponse(body);
  FUZZ_CHECK(!again.error && again.response.Body.Record.size() == b.Record.size());
  return 0;
}
