#pragma once
// The picture library's warnings (a damaged JPEG, say) go out as lines of our standard error, never
// straight to its descriptor, where a pipe nobody reads would hold the worker.

namespace store {

// Before the library starts; again, it changes nothing.
void RouteGlibLog();

}  // namespace store
