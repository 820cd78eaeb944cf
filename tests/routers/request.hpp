#pragma once
// Request contexts as the server hands them to the router: the target as sent, the path decoded,
// read whole now.
#include <boost/url/parse.hpp>
#include <chrono>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>

#include "http/context.hpp"

namespace testreq {

inline http::Context Request(std::string method, std::string target,
                             std::initializer_list<std::pair<std::string, std::string>> headers = {}) {
  http::Context ctx;
  ctx.method = std::move(method);
  ctx.target = target;
  ctx.remote_addr = "192.0.2.7";
  ctx.arrived = std::chrono::steady_clock::now();
  auto url = boost::urls::parse_origin_form(target);
  if (url) {
    ctx.path = url->path();
    ctx.raw_query = std::string(url->encoded_query());
  } else {
    ctx.path = target;
  }
  for (const auto& h : headers) ctx.headers.emplace(h.first, h.second);
  return ctx;
}

// The answer's header, "" when absent.
inline std::string Header(const http::Context& ctx, const std::string& name) {
  for (const auto& [k, v] : ctx.response.headers)
    if (!http::CaseLess{}(k, name) && !http::CaseLess{}(name, k)) return v;
  return "";
}

inline std::string Body(const http::Context& ctx) {
  const auto* s = std::get_if<std::string>(&ctx.response.body);
  return s ? *s : std::string("<file>");
}

}  // namespace testreq
