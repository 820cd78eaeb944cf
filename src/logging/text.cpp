/*
 * Gives numbers, JSON values and date-times their text form for the AppendText template, appending
 * to the caller's string so that nested values build up in one buffer.
 */
#include "logging/text.hpp"

#include <charconv>
#include <cmath>

#include "json/writer.hpp"

namespace logging::detail {

void AppendInteger(std::string& out, std::int64_t n) { out += std::to_string(n); }
void AppendUnsigned(std::string& out, std::uint64_t n) { out += std::to_string(n); }

void AppendDouble(std::string& out, double x) {
  if (std::isnan(x))
    out += "NaN";
  else if (std::isinf(x))
    out += x > 0 ? "+Inf" : "-Inf";
  else
    out += json::FormatNumber(x);
}

template <class J>
static void AppendAnyJson(std::string& out, const J& v) {
  try {
    json::AppendTo(out, v);
  } catch (const json::WriteError&) {
    // The replace handler turns invalid UTF-8 into U+FFFD instead of throwing, so bad text does
    // not make the fallback fail too.
    out += v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
}

void AppendJson(std::string& out, const nlohmann::json& v) { AppendAnyJson(out, v); }
void AppendJson(std::string& out, const nlohmann::ordered_json& v) { AppendAnyJson(out, v); }

void AppendDateTime(std::string& out, const clocks::LocalDateTime& t) { out += json::FormatRfc3339(t); }

}  // namespace logging::detail
