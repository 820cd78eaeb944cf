// Reading a JSON body with its counting: the scan's counts and estimates never fall short of the
// parsed document (its values, its string bytes, the bytes its parse holds at its peak, as a
// counting allocator sees them, and its text forms), and the document is the one a plain parse
// gives. Input: the body.
#include <string>

#include "../tests/support/alloc_count.hpp"
#include "app/json_body.hpp"
#include "app/request_values.hpp"
#include "check.hpp"
#include "data_api/binding.hpp"
#include "input.hpp"
#include "json/parse.hpp"
#include "json/writer.hpp"

namespace {

struct Real {
  std::uint64_t values = 0;
  std::uint64_t string_bytes = 0;
};

void Count(const nlohmann::json& v, Real& real) {
  ++real.values;
  if (v.is_string()) real.string_bytes += v.get_ref<const std::string&>().size();
  if (v.is_array())
    for (const auto& e : v) Count(e, real);
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      ++real.values;
      real.string_bytes += it.key().size();
      Count(it.value(), real);
    }
  }
}

// The scanned parse against a plain one, and the bytes it held at its peak.
void CheckParse(std::string_view text, const json::TextShape& shape) {
  std::uint64_t before = alloc_count::held.load();
  alloc_count::Reset();
  nlohmann::json doc = json::ParseScanned(text, shape);
  FUZZ_CHECK(alloc_count::peak.load() - before <= json::DocumentBytes(shape));

  nlohmann::json plain = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (!shape.within_depth) {
    FUZZ_CHECK(doc.is_discarded());
    return;
  }
  FUZZ_CHECK(doc.is_discarded() == plain.is_discarded());
  if (doc.is_discarded()) return;
  FUZZ_CHECK(doc == plain);

  Real real;
  Count(doc, real);
  FUZZ_CHECK(real.values <= shape.values);
  FUZZ_CHECK(real.string_bytes <= shape.string_bytes);
  FUZZ_CHECK(app::TextOf(doc).size() <= json::TextFormBytes(shape));
  FUZZ_CHECK(json::Write(doc).size() <= json::TextFormBytes(shape));
  nlohmann::json wrapped = nlohmann::json::object();
  wrapped["parammaps"] = doc;
  FUZZ_CHECK(data_api::MaskedParammaps(wrapped).size() <= json::TextFormBytes(shape));
}

// The body read within a server's budget: the same document, and the budget back at zero.
void CheckRead(std::string_view text, const json::TextShape& shape) {
  http::BodyBudget budget(1ull << 40);
  http::Context c;
  c.body = std::string(text);
  c.body_budget = &budget;
  c.document_limit = 1ull << 40;
  {
    auto read = app::ReadJsonBody(c);
    FUZZ_CHECK(read.refused == 0);
    FUZZ_CHECK(budget.used() == app::JsonBodyBytes(text));
    FUZZ_CHECK(read.value.dump() == json::ParseScanned(text, shape).dump());
  }
  FUZZ_CHECK(budget.used() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::AsText(data, size);
  json::TextShape shape = json::Scan(text);
  FUZZ_CHECK(shape.within_depth == json::WithinDepth(text));
  FUZZ_CHECK(shape.values >= shape.scalars);
  FUZZ_CHECK(shape.string_bytes <= text.size() && shape.longest_string <= shape.string_bytes);
  CheckParse(text, shape);
  CheckRead(text, shape);
  return 0;
}
