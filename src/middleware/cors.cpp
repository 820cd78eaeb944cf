/*
 * Adds the cross-origin headers to requests that carry an Origin and answers OPTIONS requests
 * itself. The headers are set before the rest of the chain runs, so they are in place when a later
 * handler writes its answer.
 */
#include "app/reply.hpp"
#include "middleware/middleware.hpp"

namespace middleware {

namespace {

constexpr const char* kAllowMethods = "POST, GET, OPTIONS, PUT, DELETE, UPDATE";
constexpr const char* kAllowHeaders =
    "Authorization, Content-Length, X-CSRF-Token, id,  Token, name, optname, thumbnail, session, X_Requested_With, "
    "Accept, Origin, Host, Connection, Accept-Encoding, Accept-Language,DNT, X-CustomHeader, Keep-Alive, User-Agent, "
    "X-Requested-With, If-Modified-Since, Cache-Control, Content-Type, Pragma";
constexpr const char* kExposeHeaders =
    "Content-Length, Access-Control-Allow-Origin, Access-Control-Allow-Headers, Cache-Control, Content-Language, "
    "Content-Type, Expires, Last-Modified, Pragma, FooBar";

}  // namespace

http::Handler Cors() {
  return [](http::Context& ctx) {
    // Browsers send Origin with cross-origin requests; without it the headers would have no effect
    // and are left out.
    if (!ctx.header("Origin").empty()) {
      ctx.set_header("Access-Control-Allow-Origin", "*");
      ctx.set_header("Access-Control-Allow-Methods", kAllowMethods);
      ctx.set_header("Access-Control-Allow-Headers", kAllowHeaders);
      ctx.set_header("Access-Control-Expose-Headers", kExposeHeaders);
      // In seconds: 172800 / 3600 = 48 hours for which a browser may reuse the preflight answer,
      // within its own limit.
      ctx.set_header("Access-Control-Max-Age", "172800");
      // Browsers refuse "*" as the allowed origin for requests with credentials, so this cannot
      // simply become "true" while the origin is "*".
      ctx.set_header("Access-Control-Allow-Credentials", "false");
      ctx.set("content-type", "application/json");
    }
    if (ctx.method == "OPTIONS") app::Reply{ctx}.Bare(200, "Options Request!");
    ctx.next();
  };
}

}  // namespace middleware
