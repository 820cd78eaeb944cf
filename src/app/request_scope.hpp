#pragma once
// What holds for one request while its handler runs: on a worker, or on the I/O thread for a
// route that runs inline.
#include "http/context.hpp"
#include "http/router.hpp"

namespace app {

// Runs the router's chain for ctx on the calling thread, inside the request's scope: its console
// lines batched and written together at its end, its deadline (counted from its arrival) bounding
// every database wait, and what its answers build from database rows charged to the memory budget
// and the request's own limit. Work the request hands to db::TaskPool keeps its deadline there;
// after-commit tasks run outside it (db/after_commit.cpp says why).
void HandleRequest(const http::Router& router, http::Context& ctx);

}  // namespace app
