#pragma once
// The decoded parts of a request in a Context.
#include "e/result.hpp"
#include "http/context.hpp"

namespace http {

// From the method, target, headers and body already in the context: the decoded path, the raw
// and decoded query, and the form fields. Fields already in ctx.form (a multipart body's) stay
// first, then come those of a url-encoded body, then the query's. Fails on a path with a
// malformed escape.
e::Status DecodeRequest(Context& ctx);

// The two steps of DecodeRequest: first the path and the raw query (enough to route the
// request), then the query parameters and the form fields.
e::Status DecodeTarget(Context& ctx);
void DecodeFields(Context& ctx);

}  // namespace http
