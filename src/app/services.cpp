/*
 * The returned closure keeps its own copy of the services for later calls.
 */
#include "app/services.hpp"

namespace app {

http::Handler Bind(const Services& services, ServicesHandler handler) {
  return [services, handler](http::Context& c) { handler(c, services); };
}

}  // namespace app
