/*
 * Answers a request with a file: whole, as one byte range, or with only a status when the client's
 * copy is current or the range cannot be met. SendFile checks the file and collects its facts, and
 * AnswerWithFile tests the date first, then the range. The context receives only a FileSpan, so no
 * file content is read here.
 */
#include "http/file_answer.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "http/http_date.hpp"
#include "http/mime.hpp"

namespace http {

namespace {

struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t length = 0;
};

// A range header the file cannot meet.
struct Unsatisfiable {};

std::optional<std::uint64_t> ReadNumber(std::string_view s) {
  std::uint64_t n = 0;
  if (s.empty()) return std::nullopt;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // from_chars stops at the first character that is no digit, so the end must be checked: "12x"
  // gives none, as does a number too large for 64 bits.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return n;
}

// One "bytes=" range; a header in another unit, with several ranges or malformed is ignored
// (the whole file is sent).
std::variant<std::monostate, ByteRange, Unsatisfiable> ParseRange(std::string_view header, std::uint64_t size) {
  constexpr std::string_view kUnit = "bytes=";
  if (header.substr(0, kUnit.size()) != kUnit) return std::monostate{};
  std::string_view spec = header.substr(kUnit.size());
  while (!spec.empty() && spec.front() == ' ') spec.remove_prefix(1);
  while (!spec.empty() && spec.back() == ' ') spec.remove_suffix(1);
  std::size_t dash = spec.find('-');
  if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos) return std::monostate{};
  std::string_view from = spec.substr(0, dash), to = spec.substr(dash + 1);
  // "-500" asks for the last 500 bytes: of 2000 bytes that is first 1500, length 500, and of 200
  // bytes it is the whole file.
  if (from.empty()) {
    auto suffix = ReadNumber(to);
    if (!suffix) return std::monostate{};
    if (*suffix == 0 || size == 0) return Unsatisfiable{};
    std::uint64_t length = std::min(*suffix, size);
    return ByteRange{size - length, length};
  }
  auto first = ReadNumber(from);
  if (!first) return std::monostate{};
  // For an empty file size - 1 would wrap around; the 0 is never used, since every first then
  // fails the test against size below.
  std::uint64_t last = size == 0 ? 0 : size - 1;
  if (!to.empty()) {
    auto end = ReadNumber(to);
    if (!end || *end < *first) return std::monostate{};
    // An end past the file is cut back to the last byte: "900-2000" of 1000 bytes becomes first
    // 900, length 100.
    last = std::min(*end, last);
  }
  // Tested after the end, so a reversed range such as "5-3" is ignored even in a file of 2 bytes.
  // Past this test first is at most last, and the length is at least 1.
  if (*first >= size) return Unsatisfiable{};
  return ByteRange{*first, last - *first + 1};
}

bool NotModified(const Context& ctx, std::time_t modified) {
  if (ctx.method != "GET" && ctx.method != "HEAD") return false;
  std::string since = ctx.header("If-Modified-Since");
  if (since.empty() || modified <= 0) return false;
  auto t = ParseHttpDate(since);
  // HTTP dates carry whole seconds and FactsOf keeps only tv_sec, so an equal time means
  // unchanged.
  return t && modified <= *t;
}

}  // namespace

// Leaves file and content unset; a span made from such facts is opened by its path later.
FileFacts FactsOf(const std::filesystem::path& file, const struct stat& st) {
  FileFacts facts;
  facts.path = file;
  facts.size = static_cast<std::uint64_t>(st.st_size);
  facts.modified = st.st_mtim.tv_sec;
  facts.last_modified = FormatHttpDate(facts.modified);
  facts.content_type = ContentTypeFor(file);
  facts.length = std::to_string(facts.size);
  return facts;
}

void AnswerWithFile(Context& ctx, const FileFacts& facts) {
  // Set before the date test so that a 304 carries it too.
  ctx.set_header("Last-Modified", facts.last_modified);
  if (NotModified(ctx, facts.modified)) {
    ctx.status_only(304);
    return;
  }
  ctx.set_header("Accept-Ranges", "bytes");
  auto size = facts.size;
  auto range = ParseRange(ctx.header("Range"), size);
  if (std::holds_alternative<Unsatisfiable>(range)) {
    ctx.set_header("Content-Range", "bytes */" + facts.length);
    ctx.status_only(416);
    return;
  }
  ctx.set_header("Content-Type", facts.content_type);
  if (const auto* r = std::get_if<ByteRange>(&range)) {
    // The last position is included, hence the minus one: first 900 and length 100 of 1000 bytes
    // give "bytes 900-999/1000".
    ctx.set_header("Content-Range", "bytes " + std::to_string(r->first) + "-" +
                                        std::to_string(r->first + r->length - 1) + "/" + facts.length);
    ctx.set_header("Content-Length", std::to_string(r->length));
    ctx.file(206, FileSpan{facts.path, r->first, r->length, facts.file, facts.content});
    return;
  }
  ctx.set_header("Content-Length", facts.length);
  ctx.file(200, FileSpan{facts.path, 0, size, facts.file, facts.content});
}

// False means that nothing was written to the context, so the caller can still give another
// answer.
bool SendFile(Context& ctx, const std::filesystem::path& file, file::File opened) {
  struct stat st {};
  if (opened.is_open()) {
    // fstat describes the very file that will be sent, even when the path has since come to name
    // another.
    if (::fstat(opened.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  } else if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(file.c_str(), R_OK) != 0) {
    return false;
  }
  auto facts = FactsOf(file, st);
  // Shared ownership keeps the descriptor open until the answer that reads from it is done.
  if (opened.is_open()) facts.file = std::make_shared<const file::File>(std::move(opened));
  AnswerWithFile(ctx, facts);
  return true;
}

}  // namespace http
