/*
 * Fills in the path, query and form of a request from its raw target and body. The target comes
 * first, because DecodeFields reads the raw query that DecodeTarget sets.
 */
#include "http/request_decode.hpp"

#include "http/media_type.hpp"
#include "http/url_decode.hpp"
#include "text/ascii.hpp"

namespace http {

namespace {

// The path of an origin-form ("/a?b") or absolute-form ("http://host/a?b") target.
std::string_view TargetPath(std::string_view target) {
  std::string_view path = target.substr(0, target.find('?'));
  if (path.empty() || path.front() == '/' || path == "*") return path;
  std::size_t scheme = path.find("://");
  if (scheme == std::string_view::npos) return path;
  std::size_t slash = path.find('/', scheme + 3);
  return slash == std::string_view::npos ? std::string_view("/") : path.substr(slash);
}

}  // namespace

e::Status DecodeRequest(Context& ctx) {
  if (auto failed = DecodeTarget(ctx)) return failed;
  DecodeFields(ctx);
  return std::nullopt;
}

e::Status DecodeTarget(Context& ctx) {
  auto path = DecodePath(TargetPath(ctx.target));
  // Fails before anything in ctx has been changed.
  if (!path) return e::Error{"malformed escape in the request path"};
  ctx.path = std::move(*path);
  std::size_t question = ctx.target.find('?');
  if (question != std::string::npos) ctx.raw_query = ctx.target.substr(question + 1);
  ctx.response.head_only = ctx.method == "HEAD";
  return std::nullopt;
}

void DecodeFields(Context& ctx) {
  if (text::IEquals(MediaTypeName(ctx.header("Content-Type")), "application/x-www-form-urlencoded"))
    ParseUrlEncoded(ctx.body, ctx.form);
  ParseUrlEncoded(ctx.raw_query, ctx.query);
  // The query's pairs join the form after those of the body; ctx.query itself gets nothing from
  // the body.
  ctx.form.insert(ctx.query.begin(), ctx.query.end());
}

}  // namespace http
