/*
 * Decodes percent escapes in one pass, for paths and form text alike, and splits url-encoded pairs
 * before decoding them. Decoded output is not scanned again: "%2541" gives "%41".
 */
#include "http/url_decode.hpp"

namespace http {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> Decode(std::string_view text, bool plus_is_blank) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must exist: "%4" has size 2, so 0 + 2 >= 2 fails it, while "%41" passes and
      // gives 4 * 16 + 1 = 65, "A".
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (c == '+' && plus_is_blank) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> DecodePath(std::string_view path) { return Decode(path, false); }

std::optional<std::string> DecodeFormComponent(std::string_view text) { return Decode(text, true); }

void ParseUrlEncoded(std::string_view text, std::multimap<std::string, std::string>& out) {
  while (!text.empty()) {
    std::size_t amp = text.find('&');
    // Splitting comes before decoding, so an escaped separator stays data: "a=1%262" is one pair
    // with the value "1&2".
    std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (pair.empty()) continue;
    // Only the first "=" separates: "a=b=c" gives key "a" and value "b=c".
    std::size_t eq = pair.find('=');
    auto key = DecodeFormComponent(pair.substr(0, eq));
    auto value = DecodeFormComponent(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    if (key && value) out.emplace(std::move(*key), std::move(*value));
  }
}

}  // namespace http
